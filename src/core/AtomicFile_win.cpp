#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "core/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "core/FlushBatch.h"

// The temporary is open with no sharing but delete from creation to commit: nobody else can
// open it meanwhile, which is how removeStalePartials() tells a live writer, and the move
// works on it while it is still open, so there is no moment when a cleaner could take it.

namespace {

std::wstring native(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

HANDLE handleOf(qintptr handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// Attributes a replaced plain file passes on to its successor, as its mode does on posix.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

DWORD attributesFor(const QString& target) {
    WIN32_FILE_ATTRIBUTE_DATA old{};
    const bool replacing =
        GetFileAttributesExW(native(target).c_str(), GetFileExInfoStandard, &old) &&
        !(old.dwFileAttributes &
          (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE));
    const DWORD kept = replacing ? old.dwFileAttributes & kKeptAttributes : 0;
    return kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL;
}

// Deletes the file open as `handle` when the last handle to it closes: by the handle, never by
// name, so it is surely the file this handle holds.
bool deleteOnClose(HANDLE handle) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

}  // namespace

AtomicFile::AtomicFile(QString path, FlushBatch* batch) : path_(std::move(path)), batch_(batch) {}

AtomicFile::~AtomicFile() {
    discard();
}

void AtomicFile::discard() {
    if (handle_ == -1) {
        return;
    }
    // Removed while still open, so no cleaner ever sees it unheld.
    if (!temporary_.isEmpty()) {
        deleteOnClose(handleOf(handle_));
        temporary_.clear();
    }
    CloseHandle(handleOf(handle_));
    handle_ = -1;
}

bool AtomicFile::open() {
    const QString folder = QFileInfo(path_).path() + QLatin1Char('/');
    for (int attempt = 0; attempt < 16 && handle_ == -1; ++attempt) {
        temporary_ = folder + QString::fromLatin1(temporaryName());
        // Hidden while written; it takes the target's attributes before it is moved.
        const HANDLE created =
            CreateFileW(native(temporary_).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (created != INVALID_HANDLE_VALUE) {
            handle_ = reinterpret_cast<qintptr>(created);
        } else if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    if (handle_ == -1) {
        fail(QStringLiteral("não foi possível criar o arquivo"));
        temporary_.clear();
        return false;
    }
    return true;
}

bool AtomicFile::write(const char* data, qint64 size) {
    while (size > 0) {
        // WriteFile takes at most 4 GiB at a time.
        const DWORD chunk = DWORD(std::min<qint64>(size, qint64(1) << 30));
        DWORD done = 0;
        if (!WriteFile(handleOf(handle_), data, chunk, &done, nullptr) || done == 0) {
            fail(QStringLiteral("erro de gravação"));
            return false;
        }
        data += done;
        size -= done;
        written_ += done;
    }
    return true;
}

bool AtomicFile::commit() {
    if (handle_ == -1) {
        return false;
    }
    if (!batch_ && !FlushFileBuffers(handleOf(handle_))) {
        fail(QStringLiteral("erro de gravação"));
        discard();
        return false;
    }
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = attributesFor(path_);
    if (!SetFileInformationByHandle(handleOf(handle_), FileBasicInfo, &basic, sizeof basic)) {
        fail(QStringLiteral("erro de gravação"));
        discard();
        return false;
    }
    // Write-through: the move is on disk when it returns, as the folder's flush makes it on
    // posix.
    if (!MoveFileExW(native(temporary_).c_str(), native(path_).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        fail(QStringLiteral("não foi possível substituir o arquivo"));
        discard();
        return false;
    }
    temporary_.clear();
    const bool closed = CloseHandle(handleOf(handle_));
    handle_ = -1;
    if (!closed) {
        fail(QStringLiteral("erro de gravação"));
        return false;
    }
    if (batch_) {
        batch_->add(path_);
    }
    return true;
}

void removeStalePartials(const QString& folder) {
    QString prefix = QDir::toNativeSeparators(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!prefix.endsWith(QLatin1Char('\\'))) {
        prefix += QLatin1Char('\\');
    }
    WIN32_FIND_DATAW entry{};
    const HANDLE search =
        FindFirstFileExW((prefix + QLatin1Char('*')).toStdWString().c_str(), FindExInfoBasic,
                         &entry, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    constexpr DWORD notPlain =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    do {
        const QString name = QString::fromWCharArray(entry.cFileName);
        if ((entry.dwFileAttributes & notPlain) || !isTemporaryName(name.toLatin1())) {
            continue;
        }
        // No sharing at all: this fails while a writer holds the file.
        const HANDLE stale =
            CreateFileW((prefix + name).toStdWString().c_str(), DELETE | FILE_READ_ATTRIBUTES, 0,
                        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (stale == INVALID_HANDLE_VALUE) {
            continue;
        }
        BY_HANDLE_FILE_INFORMATION opened{};
        if (GetFileInformationByHandle(stale, &opened) && !(opened.dwFileAttributes & notPlain)) {
            deleteOnClose(stale);
        }
        CloseHandle(stale);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}
