/*
 * Compares each piece received with the next bytes of a file, and stops reading once they differ.
 */
#include "mirror/ComparingSink.h"

#include <algorithm>
#include <cstring>

void ComparingSink::write(const char* data, std::size_t size) {
    char local[16384];
    while (same_ && size > 0) {
        const qint64 wanted = qint64(std::min(size, sizeof local));
        // A short read, as at the file's end, counts as a difference.
        if (file_.read(local, wanted) != wanted || std::memcmp(local, data, std::size_t(wanted))) {
            same_ = false;
            break;
        }
        data += wanted;
        size -= std::size_t(wanted);
    }
}
