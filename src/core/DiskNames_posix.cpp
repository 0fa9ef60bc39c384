/*
 * Lets callers name files as text while a posix disk holds names as bytes, in UTF-8 or in
 * Windows-1252. diskPath() chooses the bytes for a path, and the open, size, stamp and plain-file
 * functions go through it, so they agree on which file is meant. plainFileNames() goes the other
 * way, from the bytes of a folder's entries to text.
 */
#include "core/DiskNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/Win1252.h"
#include "core/NameWildcard.h"

namespace {

bool plainAt(int dirFd, const char* name) {
    struct stat info {};
    return ::fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

// lstat() makes a link count as there even when its target is gone.
bool existsAt(const QByteArray& path) {
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0;
}

}  // namespace

// "é.txt" is looked for with the bytes C3 A9 first, and with E9 when nothing has that name. When
// neither exists the first form is returned. The folder part is not tried in Windows-1252.
QByteArray diskPath(const QString& path) {
    QByteArray utf8 = QFile::encodeName(path);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    const QByteArray win1252 = toWin1252(name);
    // Only a name that Windows-1252 holds whole can have been listed from those bytes.
    if (fromWin1252(win1252) != name || win1252 == name.toUtf8() || existsAt(utf8)) {
        return utf8;
    }
    QByteArray other = QFile::encodeName(path.left(slash + 1)) + win1252;
    return existsAt(other) ? other : utf8;
}

bool openForReading(QFile& file, const QString& path) {
    const int fd = ::open(diskPath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Let QFile say why, in its own words.
        file.setFileName(path);
        return file.open(QIODevice::ReadOnly);
    }
    // QFile owns the descriptor once this succeeds; on failure it is still this function's to
    // close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

qint64 diskFileSize(const QString& path) {
    struct stat info {};
    if (::stat(diskPath(path).constData(), &info) != 0) {
        return -1;
    }
    return qint64(info.st_size);
}

// stat() follows a link to its target, while isPlainFile() refuses links.
FileStamp stampOf(const QString& path) {
    struct stat status {};
    if (::stat(diskPath(path).constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return {};
    }
    return {qint64(status.st_size),
            qint64(status.st_mtim.tv_sec) * 1'000'000'000 + qint64(status.st_mtim.tv_nsec)};
}

bool isPlainFile(const QString& path) {
    struct stat info {};
    return ::lstat(diskPath(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

QStringList plainFileNames(const QString& folder, const QString& wildcard, bool withHidden) {
    QStringList names;
    DIR* dir =
        ::opendir(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData());
    if (dir == nullptr) {
        return names;
    }
    const NameWildcard kept(wildcard);
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const char* raw = entry->d_name;
        // "." and ".." are dropped even when hidden names are wanted; "..a" then stays.
        if (raw[0] == '.' && (!withHidden || raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0'))) {
            continue;
        }
        // The name first: it rules out most entries without asking the disk.
        const QString name = nameFromDisk(QByteArray(raw));
        if (kept.keeps(name) && plainAt(dirFd, raw)) {
            names << name;
        }
    }
    ::closedir(dir);
    return names;
}
