#include "app/ShellOpen.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <QDir>
#include <string>

void openWithShell(const QString& target, const QString& parameters) {
    // A folder path may come with "/"; an address keeps its own.
    const bool address = target.contains(QLatin1String("://"));
    const std::wstring file = (address ? target : QDir::toNativeSeparators(target)).toStdWString();
    const std::wstring arguments = parameters.toStdWString();
    ShellExecuteW(nullptr, L"open", file.c_str(), arguments.c_str(), nullptr, SW_SHOWNORMAL);
}
