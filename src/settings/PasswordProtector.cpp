#include "settings/PasswordProtector.h"

#include <sodium.h>
#include <QByteArray>
#include <QStandardPaths>
#include <cstring>

#include "core/Failure.h"
#include "settings/KeyFile.h"

namespace {

void ensureSodium() {
    static const int ready = sodium_init();
    if (ready < 0) {
        throw Failure(QStringLiteral("A biblioteca de criptografia não pôde ser iniciada."));
    }
}

// Plain bytes that are wiped when they go out of scope.
struct WipedBytes {
    QByteArray bytes;
    ~WipedBytes() { sodium_memzero(bytes.data(), std::size_t(bytes.size())); }
};

}  // namespace

PasswordProtector::PasswordProtector(QString keyPath)
    : keyPath_(keyPath.isEmpty() ? defaultKeyPath() : std::move(keyPath)) {}

QString PasswordProtector::defaultKeyPath() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty()) {
        return {};
    }
    return config + QStringLiteral("/integrador/password.key");
}

bool PasswordProtector::isProtected(const QString& line) {
    return line.startsWith(QLatin1String(marker));
}

QString PasswordProtector::protect(const QString& password) {
    ensureSodium();
    SecretKey key;
    readOrCreateKeyFile(keyPath_, key);
    WipedBytes plain{password.toUtf8()};
    QByteArray sealed(
        qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.bytes.size(),
        '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.bytes.constData()),
                          std::size_t(plain.bytes.size()), nonce, key.bytes);
    return QLatin1String(marker) + QString::fromLatin1(sealed.toBase64());
}

std::optional<QString> PasswordProtector::unprotect(const QString& line) {
    if (!isProtected(line)) {
        return std::nullopt;
    }
    ensureSodium();
    const QByteArray text = line.mid(qsizetype(std::strlen(marker))).toLatin1();
    const auto decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    constexpr qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (!decoded || decoded.decoded.size() < overhead) {
        return std::nullopt;
    }
    SecretKey key;
    QString reason;
    if (readKeyFile(keyPath_, key, reason) != KeyFileState::Read) {
        return std::nullopt;
    }
    const auto* nonce = reinterpret_cast<const unsigned char*>(decoded.decoded.constData());
    WipedBytes plain{QByteArray(decoded.decoded.size() - overhead, '\0')};
    if (crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char*>(plain.bytes.data()),
            nonce + crypto_secretbox_NONCEBYTES,
            std::size_t(decoded.decoded.size()) - crypto_secretbox_NONCEBYTES, nonce,
            key.bytes) != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(plain.bytes);
}
