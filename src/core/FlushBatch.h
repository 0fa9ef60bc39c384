#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// The files one run wrote, flushed to disk together instead of one flush each: a file
// handed over here has had its write-back started and is already in place; the batch waits
// for the disk in groups and once more, with the folders that name them, in flush(). Only
// these files are flushed, never the whole file system. Whatever is left when the batch ends
// without flush() (a run cut short by a failure) is still flushed, quietly.
class FlushBatch {
  public:
    FlushBatch() = default;
    ~FlushBatch();
    FlushBatch(const FlushBatch&) = delete;
    FlushBatch& operator=(const FlushBatch&) = delete;

    // Takes over `fd`, open on the file now at `path`.
    void adopt(int fd, const QString& path);
    // Every adopted file and its folder on disk; throws Failure naming the first file that
    // could not be flushed.
    void flush();

  private:
    struct Pending {
        int fd;
        QString path;
    };
    void flushFiles();
    void flushFolders();
    void noteFailure(const QString& path, int errnum);

    std::vector<Pending> pending_;
    std::vector<QByteArray> folders_;
    QString failure_;
};
