/*
 * Seals and opens the password with libsodium's secretbox under the key file's key. seal may
 * create that file, while open only reads it, so a missing key gives no password instead of a new
 * key. Both call ensureSodium before using the library.
 */
#include "settings/PasswordProtector.h"

#include <sodium.h>
#include <QStandardPaths>

#include "core/Failure.h"
#include "settings/KeyFile.h"
#include "settings/WipedBytes.h"

namespace {

void ensureSodium() {
    // The static runs sodium_init once; a negative result is kept, so later calls throw again.
    static const int ready = sodium_init();
    if (ready < 0) {
        throw Failure(QStringLiteral("A biblioteca de criptografia não pôde ser iniciada."));
    }
}

}  // namespace

PasswordProtector::PasswordProtector(QString keyPath)
    : keyPath_(keyPath.isEmpty() ? defaultKeyPath() : std::move(keyPath)) {}

QString PasswordProtector::defaultKeyPath() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // readKeyFile later reports an empty path as unusable.
    if (config.isEmpty()) {
        return {};
    }
    return config + QStringLiteral("/integrador/password.key");
}

QByteArray PasswordProtector::seal(const QByteArray& plain) {
    ensureSodium();
    SecretKey key;
    readOrCreateKeyFile(keyPath_, key);
    // Holds 24 bytes of nonce, 16 of authentication tag, then ciphertext as long as the password:
    // 8 bytes of UTF-8 give 48.
    QByteArray sealed(
        qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()),
                          std::size_t(plain.size()), nonce, key.bytes);
    return sealed;
}

std::optional<QString> PasswordProtector::open(const QByteArray& sealed) {
    ensureSodium();
    constexpr qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // An empty password seals to exactly 40 bytes and passes; anything shorter would make the size
    // of `plain` negative.
    if (sealed.size() < overhead) {
        return std::nullopt;
    }
    SecretKey key;
    QString reason;
    if (readKeyFile(keyPath_, key, reason) != KeyFileState::Read) {
        return std::nullopt;
    }
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    WipedBytes plain{QByteArray(sealed.size() - overhead, '\0')};
    // Fails when the tag doesn't match, as with another key or altered bytes.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.bytes.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   std::size_t(sealed.size()) - crypto_secretbox_NONCEBYTES, nonce,
                                   key.bytes) != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(plain.bytes);
}
