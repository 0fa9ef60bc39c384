#pragma once

#include <unistd.h>

#include <cstdint>
#include <utility>

// A file held open for reading: it stays readable whole after it is replaced or removed.
class OpenFile {
  public:
    OpenFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    ~OpenFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int fd() const { return fd_; }
    std::uint64_t size() const { return size_; }

  private:
    int fd_;
    std::uint64_t size_;
};
