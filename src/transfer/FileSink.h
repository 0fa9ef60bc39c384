#pragma once

#include <QString>

#include "core/AtomicFile.h"
#include "net/ByteSink.h"

class StopRequest;

// Receives a download straight into a file that only replaces the old one on commit(), so a
// failed or cut-off download leaves the old file whole and no partial file behind. The flush
// to disk is the batch's. Once `stop` (when given) is asked, the next piece ends the download
// with TransferStopped, and the partial file goes.
class FileSink : public ByteSink {
  public:
    FileSink(const QString& path, FlushBatch& batch, const StopRequest* stop = nullptr)
        : file_(path, &batch), stop_(stop) {}

    bool open() { return file_.open(); }
    void write(const char* data, std::size_t size) override;
    bool commit() { return file_.commit(); }
    // Why open() or commit() failed.
    QString errorString() const { return file_.errorString(); }

  private:
    AtomicFile file_;
    const StopRequest* stop_;
};
