#pragma once

#include <QByteArray>
#include <QString>
#include <mutex>
#include <vector>

// The files one run wrote, flushed to disk together at the end instead of one flush each: a
// file handed over here is in place and has had its write-back started, so by the end the
// disk has mostly caught up and one journal commit serves them all. Only these files and the
// folders that name them are flushed, never the whole file system. Whatever is left when the
// batch ends without flush() (a run cut short by a failure) is still flushed, quietly. Files
// may be added from several threads at once; flush() comes once they are done. Windows can't
// flush a folder: there the move that named the file wrote through to the disk.
class FlushBatch {
  public:
    FlushBatch() = default;
    ~FlushBatch();
    FlushBatch(const FlushBatch&) = delete;
    FlushBatch& operator=(const FlushBatch&) = delete;

    // The file now at `path`, to be flushed.
    void add(const QString& path);
    // Every added file and its folder on disk; throws Failure naming the first file that
    // could not be flushed.
    void flush();

  private:
    void flushFiles();
    void flushFolders();
    void noteFailure(const QString& path, const QString& reason);

    std::mutex mutex_;
    std::vector<QString> files_;
    std::vector<QByteArray> folders_;
    QString failure_;
};
