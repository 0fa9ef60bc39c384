#include "core/FlushBatch.h"

#include <fcntl.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>

#include "core/Failure.h"
#include "core/Files.h"
#include "core/SystemErrorText.h"

namespace {
// Files held open before a group is flushed: few enough to stay far below the usual limit of
// 1024 descriptors, many enough that one journal commit serves a whole group.
constexpr std::size_t kGroup = 128;
}  // namespace

FlushBatch::~FlushBatch() {
    flushFiles();
    flushFolders();
}

void FlushBatch::adopt(int fd, const QString& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).path());
    if (std::find(folders_.begin(), folders_.end(), folder) == folders_.end()) {
        folders_.push_back(folder);
    }
    pending_.push_back({fd, path});
    if (pending_.size() >= kGroup) {
        flushFiles();
    }
}

void FlushBatch::flush() {
    flushFiles();
    flushFolders();
    if (!failure_.isEmpty()) {
        const QString text = failure_;
        failure_.clear();
        throw Failure(text);
    }
}

void FlushBatch::flushFiles() {
    for (const Pending& file : pending_) {
        if (::fdatasync(file.fd) != 0 && errno != EINVAL) {
            noteFailure(file.path, errno);
        }
        ::close(file.fd);
    }
    pending_.clear();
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
