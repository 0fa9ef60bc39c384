#include "core/FlushBatch.h"

#include <fcntl.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>

#include "core/DiskNames.h"
#include "core/Failure.h"
#include "core/Files.h"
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

FlushBatch::~FlushBatch() {
    std::lock_guard lock(mutex_);
    flushFiles();
    flushFolders();
}

void FlushBatch::add(const QString& path) {
    std::lock_guard lock(mutex_);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).path());
    if (std::find(folders_.begin(), folders_.end(), folder) == folders_.end()) {
        folders_.push_back(folder);
    }
    files_.push_back(path);
}

void FlushBatch::flush() {
    std::lock_guard lock(mutex_);
    flushFiles();
    flushFolders();
    if (!failure_.isEmpty()) {
        const QString text = failure_;
        failure_.clear();
        throw Failure(text);
    }
}

void FlushBatch::flushFiles() {
    for (const QString& path : files_) {
        const int fd = openToFlush(diskPath(path));
        if (fd < 0) {
            if (errno != ENOENT && errno != ELOOP) {
                noteFailure(path, errno);
            }
            continue;
        }
        // EINVAL: a file system with nothing to flush.
        if (::fdatasync(fd) != 0 && errno != EINVAL) {
            noteFailure(path, errno);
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
            noteFailure(QFile::decodeName(folder), errno);
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }
    folders_.clear();
}

void FlushBatch::noteFailure(const QString& path, int errnum) {
    if (failure_.isEmpty()) {
        failure_ = writeFailureText(
            path, QStringLiteral("erro de gravação: %1").arg(systemErrorText(errnum)));
    }
}
