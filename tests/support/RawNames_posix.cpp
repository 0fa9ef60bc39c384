/*
 * Handles files through POSIX calls that take paths as plain bytes, so no name passes through a
 * text encoding. Listing and tree removal share one directory reader, which shows hidden entries
 * only to the removal.
 */
#include "support/RawNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <algorithm>

bool writeRawFile(const QByteArray& path, const QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    // A short write counts as failure, and so does a failing close, which can be where a file
    // system reports a write error.
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

QByteArray readRawFile(const QByteArray& path) {
    QFile file;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    // Once this succeeds, AutoCloseHandle makes the QFile close the descriptor; until then it must
    // be closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    return file.readAll();
}

namespace {

QList<QByteArray> entriesOf(const QByteArray& folder, bool withHidden) {
    QList<QByteArray> names;
    DIR* dir = ::opendir(folder.constData());
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != ".." && (withHidden || !name.startsWith('.'))) {
            names << name;
        }
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

QList<QByteArray> rawNamesIn(const QByteArray& folder) {
    return entriesOf(folder, false);
}

void removeRawTree(const QByteArray& folder) {
    for (const QByteArray& name : entriesOf(folder, true)) {
        const QByteArray path = folder + '/' + name;
        struct stat info {};
        // lstat doesn't follow symbolic links, so a link to a folder is unlinked and its target's
        // contents stay untouched.
        if (::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
            removeRawTree(path);
            ::rmdir(path.constData());
        } else {
            ::unlink(path.constData());
        }
    }
}
