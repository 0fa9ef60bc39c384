#pragma once

#include <QString>

// A file held open and locked as a running writer holds its temporary file, until this goes.
class HeldFile {
  public:
    explicit HeldFile(const QString& path);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool held() const { return handle_ != kNone; }

  private:
    static constexpr qintptr kNone = -1;
    qintptr handle_ = kNone;
};
