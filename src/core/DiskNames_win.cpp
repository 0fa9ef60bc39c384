/*
 * Answers questions about files through the Win32 calls, where names are already Unicode and need
 * no choice of bytes. Size, stamp and plain-file checks share one attribute query that opens no
 * file, and the folder listing applies the same kNotPlain mask to its entries.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "core/DiskNames.h"

#include <QDir>

#include "core/NameWildcard.h"

namespace {

// Folders, links (reparse points) and devices are not plain files.
constexpr DWORD kNotPlain =
    FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;

// From 1601-01-01 to 1970-01-01, in the 100 ns ticks of a FILETIME.
constexpr qint64 kUnixEpochTicks = 116'444'736'000'000'000;

std::wstring native(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

// What the folder says of the plain file at `path`, without following a link; false when it
// is no plain file.
bool plainAttributes(const QString& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
    return GetFileAttributesExW(native(path).c_str(), GetFileExInfoStandard, &data) &&
           !(data.dwFileAttributes & kNotPlain);
}

// Widened before the shift, since a DWORD can't be shifted by 32: high 1 and low 0 give
// 4294967296.
qint64 joined(DWORD high, DWORD low) {
    return qint64((quint64(high) << 32) | low);
}

}  // namespace

bool openForReading(QFile& file, const QString& path) {
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly);
}

// For a path that is no plain file this is the size a default FileStamp holds.
qint64 diskFileSize(const QString& path) {
    return stampOf(path).size;
}

FileStamp stampOf(const QString& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!plainAttributes(path, data)) {
        return {};
    }
    const qint64 ticks =
        joined(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
    // Ticks since 1970 times 100 are nanoseconds: 10,000,000 ticks, one second, become
    // 1,000,000,000.
    return {joined(data.nFileSizeHigh, data.nFileSizeLow), (ticks - kUnixEpochTicks) * 100};
}

bool isPlainFile(const QString& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    return plainAttributes(path, data);
}

QStringList plainFileNames(const QString& folder, const QString& wildcard, bool withHidden) {
    QStringList names;
    // "C:/adv" becomes "C:\adv\*", and an empty folder ".\*". A root such as "C:\" already ends in
    // the separator and gets no second one.
    QString pattern = QDir::toNativeSeparators(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!pattern.endsWith(QLatin1Char('\\'))) {
        pattern += QLatin1Char('\\');
    }
    // The system is asked for every name; the caller's wildcard is left to NameWildcard, so its
    // rules hold here too.
    pattern += QLatin1Char('*');
    WIN32_FIND_DATAW entry{};
    const HANDLE search =
        FindFirstFileExW(pattern.toStdWString().c_str(), FindExInfoBasic, &entry,
                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    const NameWildcard kept(wildcard);
    // The search call has already filled `entry` with the first result, so it is handled before
    // the next one is fetched.
    do {
        const wchar_t* raw = entry.cFileName;
        // Folders include "." and "..".
        if ((entry.dwFileAttributes & kNotPlain) || (raw[0] == L'.' && !withHidden)) {
            continue;
        }
        const QString name = QString::fromWCharArray(raw);
        if (kept.keeps(name)) {
            names << name;
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}
