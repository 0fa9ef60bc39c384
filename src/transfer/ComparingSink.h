#pragma once

#include <QFile>
#include <QString>

#include "service/ByteSink.h"

// Compares a download with a local file as it arrives, a piece at a time, so neither side is
// ever held whole.
class ComparingSink : public ByteSink {
  public:
    explicit ComparingSink(const QString& path) : file_(path) {}

    bool open() { return file_.open(QIODevice::ReadOnly); }
    void write(const char* data, std::size_t size) override;
    // Whether everything received so far equals the whole local file.
    bool matches() const { return same_ && file_.atEnd(); }

  private:
    QFile file_;
    bool same_ = true;
};
