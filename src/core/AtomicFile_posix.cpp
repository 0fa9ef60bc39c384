#include "core/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "common/FdIo.h"
#include "core/DiskNames.h"
#include "core/FlushBatch.h"

namespace {

// Started write-back runs this far behind the writing, so a large file streams to the disk
// while it arrives instead of all at the end.
constexpr qint64 kWriteBackStep = qint64(8) << 20;

}  // namespace

AtomicFile::AtomicFile(QString path, FlushBatch* batch)
    : path_(std::move(path)), target_(diskPath(path_)), batch_(batch) {}

AtomicFile::~AtomicFile() {
    discard();
}

void AtomicFile::discard() {
    // Removed while still locked, so no cleaner ever sees it unlocked.
    if (!temporary_.isEmpty()) {
        ::unlink(QFile::encodeName(temporary_).constData());
        temporary_.clear();
    }
    if (handle_ >= 0) {
        ::close(int(handle_));
        handle_ = -1;
    }
}

bool AtomicFile::open() {
    const QString folder = QFileInfo(path_).path() + QLatin1Char('/');
    // A plain file being replaced keeps its permissions; anything else (a new name, a
    // symbolic link, which is replaced and never followed) gets the usual 0666 less umask.
    struct stat old {};
    const bool replacing = ::lstat(target_.constData(), &old) == 0 && S_ISREG(old.st_mode);
    for (int attempt = 0; attempt < 16 && handle_ < 0; ++attempt) {
        temporary_ = folder + QString::fromLatin1(temporaryName());
        handle_ = ::open(QFile::encodeName(temporary_).constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (handle_ < 0) {
            if (errno != EEXIST) {
                break;
            }
            continue;
        }
        // A cleaner that caught the file before the lock may remove it: then try another name.
        struct stat created {};
        const bool locked = ::flock(int(handle_), LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
        if (!locked || ::fstat(int(handle_), &created) != 0 || created.st_nlink == 0) {
            ::close(int(handle_));
            handle_ = -1;
        }
    }
    if (handle_ < 0) {
        fail(QStringLiteral("não foi possível criar o arquivo"));
        temporary_.clear();
        return false;
    }
    if (replacing) {
        ::fchmod(int(handle_), old.st_mode & 07777);
    }
    return true;
}

bool AtomicFile::write(const char* data, qint64 size) {
    if (!writeFully(int(handle_), data, std::size_t(size))) {
        fail(QStringLiteral("erro de gravação"));
        return false;
    }
    written_ += size;
    if (batch_ && written_ - writeBackFrom_ >= kWriteBackStep) {
        startWriteBack();
    }
    return true;
}

void AtomicFile::startWriteBack() {
    // Only a hint to the kernel: where it isn't supported, the batch's flush does it all.
    ::sync_file_range(int(handle_), writeBackFrom_, written_ - writeBackFrom_,
                      SYNC_FILE_RANGE_WRITE);
    writeBackFrom_ = written_;
}

bool AtomicFile::commit() {
    if (handle_ < 0) {
        return false;
    }
    if (batch_) {
        startWriteBack();
    } else if (::fsync(int(handle_)) != 0) {
        fail(QStringLiteral("erro de gravação"));
        discard();
        return false;
    }
    if (::rename(QFile::encodeName(temporary_).constData(), target_.constData()) != 0) {
        fail(QStringLiteral("não foi possível substituir o arquivo"));
        discard();
        return false;
    }
    temporary_.clear();
    const int closed = ::close(int(handle_));
    handle_ = -1;
    if (closed != 0) {
        fail(QStringLiteral("erro de gravação"));
        return false;
    }
    if (batch_) {
        batch_->add(path_);
    }
    return true;
}

void removeStalePartials(const QString& folder) {
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        return;
    }
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name)) {
            continue;
        }
        const int fd = ::openat(dirFd, entry->d_name,
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat opened {};
        struct stat named {};
        // Locked by nobody, and the name still the file that was opened and locked.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
            ::unlinkat(dirFd, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}
