#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <QDir>

#include "support/HeldFile.h"

// Shared for reading only: nobody may write, rename or delete it meanwhile.
HeldFile::HeldFile(const QString& path) {
    const HANDLE handle = CreateFileW(
        reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()), GENERIC_READ,
        FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        handle_ = reinterpret_cast<qintptr>(handle);
    }
}

HeldFile::~HeldFile() {
    if (held()) {
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
    }
}
