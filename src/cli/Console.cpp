#include "cli/Console.h"

#include <unistd.h>

#include "cli/OutputMask.h"

void writeRaw(std::FILE* stream, const QString& text) {
    const QByteArray bytes = masked(text).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

void printOut(const QString& line) {
    writeRaw(stdout, line + QLatin1Char('\n'));
}

void printErr(const QString& line) {
    writeRaw(stderr, line + QLatin1Char('\n'));
}

bool isTerminal(std::FILE* stream) {
    return isatty(fileno(stream)) == 1;
}

QString shown(const QString& text, qsizetype limit) {
    QString safe = text.left(limit);
    for (QChar& c : safe) {
        const char16_t code = c.unicode();
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
            c = QLatin1Char(' ');
        }
    }
    if (text.size() > limit) {
        safe += QStringLiteral("...");
    }
    return safe;
}
