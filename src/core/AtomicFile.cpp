#include "core/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>

#include "common/FdIo.h"
#include "core/DiskNames.h"
#include "core/FlushBatch.h"
#include "core/SystemErrorText.h"

namespace {

// "." + kStem + 16 hex digits + kSuffix: 33 bytes whatever the target's name.
constexpr char kStem[] = "integrador-";
constexpr char kSuffix[] = ".part";
constexpr int kRandomDigits = 16;
constexpr qsizetype kTemporaryLength = 1 + sizeof kStem - 1 + kRandomDigits + sizeof kSuffix - 1;

// Started write-back runs this far behind the writing, so a large file streams to the disk
// while it arrives instead of all at the end.
constexpr qint64 kWriteBackStep = qint64(8) << 20;

QByteArray temporaryName() {
    return QByteArray(".") + kStem +
           QByteArray::number(QRandomGenerator::global()->generate64(), 16)
               .rightJustified(kRandomDigits, '0') +
           kSuffix;
}

bool isTemporaryName(const char* name) {
    const QByteArray text(name);
    if (text.size() != kTemporaryLength || !text.startsWith(QByteArray(".") + kStem) ||
        !text.endsWith(kSuffix)) {
        return false;
    }
    const QByteArray digits = text.mid(1 + sizeof kStem - 1, kRandomDigits);
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

AtomicFile::AtomicFile(QString path, FlushBatch* batch)
    : path_(std::move(path)), target_(diskPath(path_)), batch_(batch) {}

AtomicFile::~AtomicFile() {
    discard();
}

void AtomicFile::fail(const QString& what) {
    error_ = QStringLiteral("%1: %2").arg(what, systemErrorText(errno));
}

void AtomicFile::discard() {
    // Removed while still locked, so no cleaner ever sees it unlocked.
    if (!temporary_.isEmpty()) {
        ::unlink(temporary_.constData());
        temporary_.clear();
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool AtomicFile::open() {
    const QByteArray folder = QFile::encodeName(QFileInfo(path_).path()) + '/';
    // A plain file being replaced keeps its permissions; anything else (a new name, a
    // symbolic link, which is replaced and never followed) gets the usual 0666 less umask.
    struct stat old {};
    const bool replacing = ::lstat(target_.constData(), &old) == 0 && S_ISREG(old.st_mode);
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
        temporary_ = folder + temporaryName();
        fd_ = ::open(temporary_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            if (errno != EEXIST) {
                break;
            }
            continue;
        }
        // A cleaner that caught the file before the lock may remove it: then try another name.
        struct stat created {};
        const bool locked = ::flock(fd_, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
        if (!locked || ::fstat(fd_, &created) != 0 || created.st_nlink == 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    if (fd_ < 0) {
        fail(QStringLiteral("não foi possível criar o arquivo"));
        temporary_.clear();
        return false;
    }
    if (replacing) {
        ::fchmod(fd_, old.st_mode & 07777);
    }
    return true;
}

bool AtomicFile::write(const char* data, qint64 size) {
    if (!writeFully(fd_, data, std::size_t(size))) {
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
    ::sync_file_range(fd_, writeBackFrom_, written_ - writeBackFrom_, SYNC_FILE_RANGE_WRITE);
    writeBackFrom_ = written_;
}

bool AtomicFile::commit() {
    if (fd_ < 0) {
        return false;
    }
    if (batch_) {
        startWriteBack();
    } else if (::fsync(fd_) != 0) {
        fail(QStringLiteral("erro de gravação"));
        discard();
        return false;
    }
    if (::rename(temporary_.constData(), target_.constData()) != 0) {
        fail(QStringLiteral("não foi possível substituir o arquivo"));
        discard();
        return false;
    }
    temporary_.clear();
    const int closed = ::close(fd_);
    fd_ = -1;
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
