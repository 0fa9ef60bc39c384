#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Protects the remembered password at rest: a fixed marker and Base64 of the sealed bytes. On
// posix they are libsodium secretbox output (nonce and ciphertext), under a 32-byte key in a
// per-user file with mode 0600 made on first need; on Windows, the output of the system's data
// protection for the current user, which keeps the key itself.
class PasswordProtector {
  public:
    // Starts every protected line. A plain password that happens to start with it is taken
    // as a protected line that can't be unprotected.
    static constexpr const char* marker = "vpw1:";

    // keyPath empty: the per-user default location. Windows has no key file and ignores it.
    explicit PasswordProtector(QString keyPath = {});

    static QString defaultKeyPath();
    const QString& keyPath() const { return keyPath_; }

    // A line of text that holds the password protected. Throws Failure if the key can't be
    // made or read (a key file of the wrong size is never replaced) or the system refuses.
    QString protect(const QString& password);
    // Whether a settings line is in the protected form (else it is a plain password).
    static bool isProtected(const QString& line);
    // The password of a protected line; nothing when it can't be unprotected (another key,
    // no key, damaged text). Never creates a key.
    std::optional<QString> unprotect(const QString& line);

  private:
    // The platform's own protection of the password's UTF-8 bytes, and its reverse.
    QByteArray seal(const QByteArray& plain);
    std::optional<QString> open(const QByteArray& sealed);

    QString keyPath_;
};
