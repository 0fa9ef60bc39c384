/*
 * Turns a password into a settings line and back, leaving the encryption to the platform's seal
 * and open.
 */
#include "settings/PasswordProtector.h"

#include <cstring>

#include "settings/WipedBytes.h"

bool PasswordProtector::isProtected(const QString& line) {
    return line.startsWith(QLatin1String(marker));
}

QString PasswordProtector::protect(const QString& password) {
    const WipedBytes plain{password.toUtf8()};
    return QLatin1String(marker) + QString::fromLatin1(seal(plain.bytes).toBase64());
}

std::optional<QString> PasswordProtector::unprotect(const QString& line) {
    if (!isProtected(line)) {
        return std::nullopt;
    }
    const QByteArray text = line.mid(qsizetype(std::strlen(marker))).toLatin1();
    // Without the abort option Qt skips characters outside the Base64 alphabet, so damaged text
    // would decode to other bytes instead of being turned down here.
    const auto decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    return open(decoded.decoded);
}
