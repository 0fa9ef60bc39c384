#include "cli/Console.h"

void printOut(const QString& line) {
    writeRaw(stdout, line + QLatin1Char('\n'));
}

void printErr(const QString& line) {
    writeRaw(stderr, line + QLatin1Char('\n'));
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
