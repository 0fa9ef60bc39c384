/*
 * Writes text in the locale's encoding and asks the system whether a stream is a terminal and how
 * wide it and its characters are.
 */
#include "cli/Console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cwchar>

void writeRaw(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    // Flushed at once, since a progress line without a newline could otherwise wait in stdio's
    // buffer.
    std::fflush(stream);
}

bool isTerminal(std::FILE* stream) {
    return isatty(fileno(stream)) == 1;
}

int terminalColumns(std::FILE* stream) {
    winsize size{};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0) {
        return size.ws_col;
    }
    return 0;
}

int columnsOfCharacter(char32_t code) {
    const int columns = wcwidth(wchar_t(code));
    return columns < 0 ? 1 : columns;
}
