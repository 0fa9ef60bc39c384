#include "cli/Console.h"

#include "cli/OutputMask.h"

void printOut(const QString& line) {
    writeRaw(stdout, line + QLatin1Char('\n'));
}

void printErr(const QString& line) {
    writeRaw(stderr, line + QLatin1Char('\n'));
}

QString shown(const QString& text, qsizetype limit) {
    // Masked before the cut, so no part of the password is left at the end; past what the cut
    // keeps no form can reach into it.
    const qsizetype read = limit + longestMaskedForm();
    const QString head = masked(text.left(read));
    QString safe = head.left(limit);
    for (QChar& c : safe) {
        const char16_t code = c.unicode();
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
            c = QLatin1Char(' ');
        }
    }
    if (head.size() > limit || text.size() > read) {
        safe += QStringLiteral("...");
    }
    return safe;
}
