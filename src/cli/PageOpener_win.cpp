#include "cli/PageOpener.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>

// The default browser, as the window opens its pages; the address is all ASCII by then.
void openWithDesktop(const QString& address) {
    const std::wstring target = address.toStdWString();
    ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
