#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class FlushBatch;

// A file written beside its target under a hidden temporary name and moved over the target
// on commit(), so the target is always either its old self or the whole new content, and a
// failure leaves no partial file behind. The temporary name has a fixed short length, so any
// target name the folder takes fits, and the file is locked while it is written, so
// removeStalePartials() can tell a killed run's leftover from a file being written.
//
// Without a batch, commit() flushes the new content to disk before the move. With one, the
// write-back starts as the content is written and the batch waits for the disk later, once
// for many files.
class AtomicFile {
  public:
    explicit AtomicFile(QString path, FlushBatch* batch = nullptr);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool open();
    bool write(const char* data, qint64 size);
    bool commit();
    const QString& path() const { return path_; }
    QString errorString() const { return error_; }

  private:
    void fail(const QString& what);
    void discard();
    void startWriteBack();

    QString path_;
    // The target as the disk names it (see diskPath()); posix only.
    QByteArray target_;
    // The temporary's path while it exists.
    QString temporary_;
    FlushBatch* batch_;
    // The open temporary: a descriptor on posix, a HANDLE on Windows.
    qintptr handle_ = -1;
    qint64 written_ = 0;
    qint64 writeBackFrom_ = 0;
    QString error_;
};

// A new name of the temporary pattern: "." + a fixed stem + 16 random hex digits + ".part".
QByteArray temporaryName();
// Whether `name` is of that pattern.
bool isTemporaryName(QByteArrayView name);

// Removes the temporary files that runs of this program killed while writing left in
// `folder`: only names of exactly the temporary pattern, only plain files, and only those no
// running writer holds. Best effort: what can't be removed stays.
void removeStalePartials(const QString& folder);
