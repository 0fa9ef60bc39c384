#include "core/AtomicFile.h"

#include "core/FdIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>

AtomicFile::AtomicFile(QString path, bool syncEach)
    : path_(std::move(path)), target_(QFile::encodeName(path_)), syncEach_(syncEach) {}

AtomicFile::~AtomicFile() {
    discard();
}

void AtomicFile::fail(const char* what) {
    error_ = QStringLiteral("%1: %2").arg(QLatin1String(what),
                                          QString::fromLocal8Bit(std::strerror(errno)));
}

void AtomicFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.isEmpty()) {
        ::unlink(temporary_.constData());
        temporary_.clear();
    }
}

bool AtomicFile::open() {
    const QFileInfo info(path_);
    const QByteArray folder = QFile::encodeName(info.path());
    const QByteArray name = QFile::encodeName(info.fileName());
    // The new file takes the old one's permissions; a new one gets the usual 0666 less umask.
    struct stat old {};
    const bool replacing = ::stat(target_.constData(), &old) == 0 && S_ISREG(old.st_mode);
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
        temporary_ = folder + "/." + name + ".part-" +
                     QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd_ = ::open(temporary_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd_ < 0) {
        fail("não foi possível criar o arquivo");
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
        fail("erro de gravação");
        return false;
    }
    return true;
}

bool AtomicFile::commit() {
    if (fd_ < 0) {
        return false;
    }
    if (syncEach_ && ::fsync(fd_) != 0) {
        fail("erro de gravação");
        discard();
        return false;
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) {
        fail("erro de gravação");
        discard();
        return false;
    }
    if (::rename(temporary_.constData(), target_.constData()) != 0) {
        fail("não foi possível substituir o arquivo");
        discard();
        return false;
    }
    temporary_.clear();
    return true;
}

void syncFileSystemOf(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}
