#include "cli/SecretVariable.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

// The variable lives three times over: in the process's own environment block, and in the C
// runtime's narrow and wide copies of it. Each is wiped before it is dropped; the block is
// overwritten in place by a value of the same length first, as removing it only moves what
// follows down.
std::optional<QString> takeSecretVariable(const char* name) {
    const std::wstring wideName = QString::fromLatin1(name).toStdWString();
    const DWORD units = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (units == 0) {
        return std::nullopt;
    }
    std::wstring value(units, L'\0');
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), units);
    if (length >= units) {
        SecureZeroMemory(value.data(), value.size() * sizeof(wchar_t));
        return std::nullopt;
    }
    const QString text = QString::fromWCharArray(value.data(), qsizetype(length));
    SecureZeroMemory(value.data(), value.size() * sizeof(wchar_t));

    const std::wstring blank(length, L'0');
    SetEnvironmentVariableW(wideName.c_str(), blank.c_str());
    if (wchar_t* const wide = _wgetenv(wideName.c_str())) {
        SecureZeroMemory(wide, std::wcslen(wide) * sizeof(wchar_t));
    }
    if (char* const narrow = std::getenv(name)) {
        SecureZeroMemory(narrow, std::strlen(narrow));
    }
    qunsetenv(name);
    SetEnvironmentVariableW(wideName.c_str(), nullptr);
    return text;
}
