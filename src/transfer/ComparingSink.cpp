/*
 * Checks arriving bytes against the local file in blocks of at most 16384: 40000 bytes take three
 * reads. A difference or a short read settles the result, and later calls skip the loop.
 */
#include "transfer/ComparingSink.h"

#include <algorithm>
#include <array>
#include <cstring>

void ComparingSink::write(const char* data, std::size_t size) {
    std::array<char, 16384> local;
    while (same_ && size > 0) {
        const qint64 wanted = qint64(std::min(size, local.size()));
        if (file_.read(local.data(), wanted) != wanted ||
            std::memcmp(local.data(), data, std::size_t(wanted)) != 0) {
            same_ = false;
            break;
        }
        data += wanted;
        size -= std::size_t(wanted);
    }
}
