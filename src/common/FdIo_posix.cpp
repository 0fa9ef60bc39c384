/*
 * Loops over read() and write(), which may move fewer bytes than asked, until the whole size is
 * done; a size of 0 succeeds without a call.
 */
#include "common/FdIo.h"

#include <unistd.h>
#include <cerrno>

bool readFully(int fd, void* out, std::size_t size) {
    auto* at = static_cast<char*>(out);
    while (size > 0) {
        const ssize_t n = ::read(fd, at, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // 0 means the file ended with bytes still wanted; `out` may then be partly filled.
        if (n <= 0) {
            return false;
        }
        at += n;
        size -= std::size_t(n);
    }
    return true;
}

bool writeFully(int fd, const void* data, std::size_t size) {
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        at += n;
        size -= std::size_t(n);
    }
    return true;
}
