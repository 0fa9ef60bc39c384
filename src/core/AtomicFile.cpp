/*
 * Makes and recognises temporary names from one set of constants, so a change to the pattern
 * reaches both, and records AtomicFile's errors.
 */
#include "core/AtomicFile.h"

#include <QRandomGenerator>
#include <algorithm>

#include "core/SystemErrorText.h"

namespace {

// "." + kStem + 16 hex digits + kSuffix: 33 bytes whatever the target's name.
constexpr char kStem[] = "integrador-";
constexpr char kSuffix[] = ".part";
constexpr int kRandomDigits = 16;
// Each sizeof counts the closing NUL, hence the two "- 1": 1 + 11 + 16 + 5.
constexpr qsizetype kTemporaryLength = 1 + sizeof kStem - 1 + kRandomDigits + sizeof kSuffix - 1;

}  // namespace

QByteArray temporaryName() {
    // number() drops leading zeros, so 0x2f is padded with fourteen of them to keep the length
    // fixed.
    return QByteArray(".") + kStem +
           QByteArray::number(QRandomGenerator::global()->generate64(), 16)
               .rightJustified(kRandomDigits, '0') +
           kSuffix;
}

bool isTemporaryName(QByteArrayView name) {
    if (name.size() != kTemporaryLength || !name.startsWith(QByteArray(".") + kStem) ||
        !name.endsWith(kSuffix)) {
        return false;
    }
    const QByteArrayView digits = name.sliced(1 + sizeof kStem - 1, kRandomDigits);
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

void AtomicFile::fail(const QString& what) {
    // Reads the system's last error, so call it before any cleanup that could change that.
    error_ = QStringLiteral("%1: %2").arg(what, lastSystemErrorText());
}
