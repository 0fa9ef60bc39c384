#pragma once

#include <cstddef>

// Whole reads and writes on a file descriptor, retried on EINTR. False on an error (errno
// says which) or, for a read, on a file shorter than `size`.
bool readFully(int fd, void* out, std::size_t size);
bool writeFully(int fd, const void* data, std::size_t size);
