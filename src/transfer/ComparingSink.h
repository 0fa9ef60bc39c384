#pragma once

#include <QFile>
#include <QString>
#include <utility>

#include "core/DiskNames.h"
#include "net/ByteSink.h"

// Compares a download with a local file as it arrives, a piece at a time, so neither side is
// ever held whole.
class ComparingSink : public ByteSink {
  public:
    explicit ComparingSink(QString path) : path_(std::move(path)) {}

    bool open() { return openForReading(file_, path_); }
    void write(const char* data, std::size_t size) override;
    // Whether everything received so far equals the whole local file.
    bool matches() const { return same_ && file_.atEnd(); }

  private:
    QString path_;
    QFile file_;
    bool same_ = true;
};
