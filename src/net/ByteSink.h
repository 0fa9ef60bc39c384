#pragma once

#include <cstddef>

// Where the GET into a memory buffer delivers a body, piece by piece as it arrives, so a
// large media file never has to sit in memory whole.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    // Throws Failure when the piece can't be taken (a full disk, say).
    virtual void write(const char* data, std::size_t size) = 0;
};
