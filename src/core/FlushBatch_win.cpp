#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "core/FlushBatch.h"

#include <QDir>

#include "core/SystemErrorText.h"

void FlushBatch::flushFiles() {
    for (const QString& path : files_) {
        // FlushFileBuffers needs a handle that may write. A link or nothing at the path means
        // the file was replaced or removed since: nothing of this run's to flush there.
        const HANDLE file =
            CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
                noteFailure(path, windowsErrorText(error));
            }
            continue;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        const bool isLink = GetFileInformationByHandle(file, &info) &&
                            (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
        if (!isLink && !FlushFileBuffers(file)) {
            noteFailure(path, windowsErrorText(GetLastError()));
        }
        CloseHandle(file);
    }
    files_.clear();
}

void FlushBatch::flushFolders() {
    // A folder can't be flushed here; the write-through move already put the name on disk.
    folders_.clear();
}
