/*
 * Opens the file read-only and takes an exclusive advisory flock without waiting, keeping the
 * descriptor, and with it the lock, until destruction.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>

#include "support/HeldFile.h"

HeldFile::HeldFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    handle_ = fd;
}

HeldFile::~HeldFile() {
    if (held()) {
        ::close(int(handle_));
    }
}
