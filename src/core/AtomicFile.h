#pragma once

#include <QByteArray>
#include <QString>

// A file written beside its target under a hidden temporary name and moved over the target
// on commit(), so the target is always either its old self or the whole new content, and a
// failure leaves no partial file behind. With `syncEach` the new content reaches the disk
// before the move; without it the caller syncs once after a batch (syncFileSystemOf), which
// spares a disk flush per file when a download writes thousands of them.
class AtomicFile {
  public:
    AtomicFile(QString path, bool syncEach);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool open();
    bool write(const char* data, qint64 size);
    bool commit();
    const QString& path() const { return path_; }
    QString errorString() const { return error_; }

  private:
    void fail(const char* what);
    void discard();

    QString path_;
    QByteArray target_;
    QByteArray temporary_;
    bool syncEach_;
    int fd_ = -1;
    QString error_;
};

// Flushes the file system holding `folder` to disk; best effort.
void syncFileSystemOf(const QString& folder);
