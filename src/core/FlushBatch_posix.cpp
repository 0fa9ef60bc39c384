#include "core/FlushBatch.h"

#include <fcntl.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>

#include "core/DiskNames.h"
#include "core/SystemErrorText.h"

namespace {

// Opened anew to flush: reading is enough, writing serves a file whose mode forbids reading.
// A link or nothing at the path means the file was replaced or removed since: nothing of
// this run's to flush there.
int openToFlush(const QByteArray& path) {
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = ::open(path.constData(), O_RDONLY | flags);
    return fd >= 0 || errno != EACCES ? fd : ::open(path.constData(), O_WRONLY | flags);
}

}  // namespace

void FlushBatch::flushFiles() {
    for (const QString& path : files_) {
        const int fd = openToFlush(diskPath(path));
        if (fd < 0) {
            if (errno != ENOENT && errno != ELOOP) {
                noteFailure(path, systemErrorText(errno));
            }
            continue;
        }
        // EINVAL: a file system with nothing to flush.
        if (::fdatasync(fd) != 0 && errno != EINVAL) {
            noteFailure(path, systemErrorText(errno));
        }
        ::close(fd);
    }
    files_.clear();
}

void FlushBatch::flushFolders() {
    for (const QByteArray& folder : folders_) {
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // EINVAL: a file system that has nothing to flush for a folder.
        if (fd < 0 || (::fsync(fd) != 0 && errno != EINVAL)) {
            noteFailure(QFile::decodeName(folder), systemErrorText(errno));
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }
    folders_.clear();
}
