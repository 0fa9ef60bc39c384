#include "cli/PasswordPrompt.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

constexpr qsizetype kMaxPasswordUnits = 1024;
constexpr DWORD kReadUnits = 256;
// What a console gives for Ctrl-Z typed at the start of a line: the end of the input.
constexpr char16_t kEndOfInput = 0x1A;

// The console's input as it was, for a Ctrl-C that ends the program while echo is off.
HANDLE echoConsole = INVALID_HANDLE_VALUE;
DWORD echoSaved = 0;

BOOL WINAPI restoreAndGoOn(DWORD) {
    SetConsoleMode(echoConsole, echoSaved);
    return FALSE;
}

// Restores the console however the read ends, a Ctrl-C included.
struct EchoOff {
    bool changed = false;

    explicit EchoOff(HANDLE console) {
        if (GetConsoleMode(console, &echoSaved) == 0) {
            return;
        }
        echoConsole = console;
        SetConsoleCtrlHandler(restoreAndGoOn, TRUE);
        changed = SetConsoleMode(console, echoSaved & ~DWORD(ENABLE_ECHO_INPUT)) != 0;
    }
    ~EchoOff() {
        if (echoConsole == INVALID_HANDLE_VALUE) {
            return;
        }
        if (changed) {
            SetConsoleMode(echoConsole, echoSaved);
        }
        SetConsoleCtrlHandler(restoreAndGoOn, FALSE);
        echoConsole = INVALID_HANDLE_VALUE;
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
};

HANDLE openConsole(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

void writeConsole(HANDLE console, const QString& text) {
    DWORD written = 0;
    WriteConsoleW(console, text.utf16(), DWORD(text.size()), &written, nullptr);
}

}  // namespace

// The console itself, as the terminal is on Linux, whatever stdin and stdout are.
std::optional<QString> askPassword(const QString& prompt) {
    const HANDLE in = openConsole(L"CONIN$");
    if (in == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const HANDLE out = openConsole(L"CONOUT$");
    if (out != INVALID_HANDLE_VALUE) {
        writeConsole(out, prompt);
    }
    QString line;
    bool ended = false;
    {
        EchoOff echoOff(in);
        char16_t piece[kReadUnits];
        DWORD got = 0;
        bool finished = false;
        while (!finished && ReadConsoleW(in, piece, kReadUnits, &got, nullptr) != 0 && got > 0) {
            for (DWORD i = 0; i < got && !finished; ++i) {
                const char16_t unit = piece[i];
                // A line comes as "\r\n": reading on to the "\n" leaves nothing of it behind.
                if (unit == u'\n') {
                    ended = finished = true;
                } else if (unit == kEndOfInput) {
                    finished = true;
                } else if (unit != u'\r' && line.size() < kMaxPasswordUnits) {
                    line += QChar(unit);
                }
            }
        }
    }
    if (out != INVALID_HANDLE_VALUE) {
        writeConsole(out, QStringLiteral("\r\n"));
        CloseHandle(out);
    }
    CloseHandle(in);
    if (!ended && line.isEmpty()) {
        return std::nullopt;
    }
    return line;
}
