#pragma once

#include <QString>
#include <optional>

// Protects the remembered password at rest: a fixed marker and Base64 of libsodium
// secretbox output (nonce and ciphertext), under a 32-byte key in a per-user file with mode
// 0600 made on first need.
class PasswordProtector {
public:
    // keyPath empty: the per-user default location.
    explicit PasswordProtector(QString keyPath = {});

    static QString defaultKeyPath();

    // A line of text that holds the password protected. Throws Failure if the key can't be
    // made or read.
    QString protect(const QString& password);
    // Whether a settings line is in the protected form (else it is a plain password).
    static bool isProtected(const QString& line);
    // The password of a protected line; nothing when it can't be unprotected (another key,
    // damaged text).
    std::optional<QString> unprotect(const QString& line);

private:
    QString keyPath_;
};
