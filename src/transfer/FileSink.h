#pragma once

#include <QString>

#include "core/AtomicFile.h"
#include "net/ByteSink.h"

// Receives a download straight into a file that only replaces the old one on commit(), so a
// failed or cut-off download leaves the old file whole and no partial file behind. The flush
// to disk is the batch's.
class FileSink : public ByteSink {
  public:
    FileSink(const QString& path, FlushBatch& batch) : file_(path, &batch) {}

    bool open() { return file_.open(); }
    void write(const char* data, std::size_t size) override;
    bool commit() { return file_.commit(); }

  private:
    AtomicFile file_;
};
