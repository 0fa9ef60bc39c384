/*
 * Keeps a process-wide list of the forms a secret can take in output, and replaces each of them in
 * a text. maskInOutput() fills the list and sorts it longest first; masked() and
 * longestMaskedForm() both depend on that order. The list has no lock, which is why it must be
 * filled before other threads read it.
 */
#include "cli/OutputMask.h"

#include <QStringList>
#include <algorithm>

#include "common/Win1252.h"

namespace {

QStringList& maskedForms() {
    static QStringList forms;
    return forms;
}

bool isUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Encodes byte by byte, so the result depends on the charset of `bytes`: "é" gives "%E9" from
// Windows-1252 and "%C3%A9" from UTF-8.
QString percentEncoded(const QByteArray& bytes, bool plusForBlank, bool lowerHex) {
    const char* const digits = lowerHex ? "0123456789abcdef" : "0123456789ABCDEF";
    QString encoded;
    for (const char c : bytes) {
        if (isUnreserved(c)) {
            encoded += QLatin1Char(c);
        } else if (c == ' ' && plusForBlank) {
            encoded += QLatin1Char('+');
        } else {
            const auto byte = static_cast<unsigned char>(c);
            encoded += QLatin1Char('%');
            encoded += QLatin1Char(digits[byte >> 4]);
            encoded += QLatin1Char(digits[byte & 0xF]);
        }
    }
    return encoded;
}

}  // namespace

void maskInOutput(const QString& secret) {
    // An empty form would match at every position of a text and fill it with masks.
    if (secret.isEmpty()) {
        return;
    }
    QStringList& forms = maskedForms();
    forms << secret;
    for (const QByteArray& bytes : {toWin1252(secret), secret.toUtf8()}) {
        for (const bool plus : {false, true}) {
            for (const bool lower : {false, true}) {
                forms << percentEncoded(bytes, plus, lower);
            }
        }
    }
    // Many of the nine forms coincide: "a b" leaves just "a b", "a%20b" and "a+b".
    forms.removeDuplicates();
    // A longer form may hold a shorter one: it goes first, whole.
    std::stable_sort(forms.begin(), forms.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

qsizetype longestMaskedForm() {
    // Sorted longest first.
    return maskedForms().isEmpty() ? 0 : maskedForms().first().size();
}

QString masked(QString text) {
    // With "abc" and "ab" both listed, replacing "ab" first would turn "abc" into "***c" and show
    // its last letter.
    for (const QString& form : maskedForms()) {
        text.replace(form, kMask);
    }
    return text;
}
