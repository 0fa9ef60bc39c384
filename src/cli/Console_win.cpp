#include "cli/Console.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <QChar>
#include <algorithm>
#include <cstdlib>
#include <iterator>

// A console is written in UTF-16 (WriteConsoleW), whatever its code page, so Portuguese shows
// as typed; a file or a pipe gets the bytes the program writes on Linux: UTF-8, "\n" alone.

namespace {

// Old consoles refuse a single large write.
constexpr qsizetype kConsolePiece = 8192;

HANDLE handleOf(std::FILE* stream) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

// The console the stream writes to; null when it goes to a file, a pipe or nowhere.
HANDLE consoleOf(std::FILE* stream) {
    const HANDLE handle = handleOf(stream);
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || GetConsoleMode(handle, &mode) == 0) {
        return nullptr;
    }
    return handle;
}

void writeConsole(HANDLE console, const QString& text) {
    const auto* data = reinterpret_cast<const wchar_t*>(text.utf16());
    qsizetype left = text.size();
    while (left > 0) {
        qsizetype piece = std::min(left, kConsolePiece);
        // A character of two UTF-16 units stays whole.
        if (piece < left && QChar::isHighSurrogate(char16_t(data[piece - 1]))) {
            --piece;
        }
        DWORD written = 0;
        if (WriteConsoleW(console, data, DWORD(piece), &written, nullptr) == 0 || written == 0) {
            return;
        }
        data += written;
        left -= qsizetype(written);
    }
}

// The console's output mode as the program found it, put back when it ends.
HANDLE changedConsole = nullptr;
DWORD modeFound = 0;

void restoreConsoleMode() {
    SetConsoleMode(changedConsole, modeFound);
}

}  // namespace

void writeRaw(std::FILE* stream, const QString& text) {
    if (const HANDLE console = consoleOf(stream)) {
        std::fflush(stream);
        writeConsole(console, text);
        return;
    }
    _setmode(_fileno(stream), _O_BINARY);
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

// The progress line redraws itself with "\r" and the escape sequence that clears the line;
// a console takes escape sequences only with virtual terminal processing on. Where that can't
// be had (before Windows 10), the console gets plain lines as a file does.
bool isTerminal(std::FILE* stream) {
    const HANDLE console = consoleOf(stream);
    DWORD mode = 0;
    if (console == nullptr || GetConsoleMode(console, &mode) == 0) {
        return false;
    }
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) {
        return true;
    }
    if (SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) {
        return false;
    }
    if (changedConsole == nullptr) {
        changedConsole = console;
        modeFound = mode;
        std::atexit(restoreConsoleMode);
    }
    return true;
}

int terminalColumns(std::FILE* stream) {
    const HANDLE console = consoleOf(stream);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (console == nullptr || GetConsoleScreenBufferInfo(console, &info) == 0) {
        return 0;
    }
    return std::max(0, int(info.srWindow.Right) - int(info.srWindow.Left) + 1);
}

// Windows has no wcwidth(): the wide ranges of East Asian scripts and of emoji, as terminals
// draw them (after Markus Kuhn's wcwidth), and the marks that join the character before.
int columnsOfCharacter(char32_t code) {
    static constexpr struct {
        char32_t first;
        char32_t last;
    } kWide[] = {
        {0x1100, 0x115F},   {0x2329, 0x232A},   {0x2E80, 0x303E},   {0x3040, 0xA4CF},
        {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
        {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF},
        {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
    };
    if (code == 0) {
        return 0;
    }
    if (code > 0x10FFFF) {
        return 1;
    }
    switch (QChar::category(code)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_Enclosing:
            return 0;
        case QChar::Other_Format:
            return code == 0x00AD ? 1 : 0;
        default:
            break;
    }
    const bool wide = std::any_of(std::begin(kWide), std::end(kWide), [code](const auto& range) {
        return code >= range.first && code <= range.last;
    });
    return wide ? 2 : 1;
}
