/*
 * Seals and opens the password with the system's data protection calls. Both macros must come
 * before windows.h to have an effect, and wincrypt.h needs the types windows.h declares.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <wincrypt.h>

#include "settings/PasswordProtector.h"

#include "core/Failure.h"
#include "core/SystemErrorText.h"
#include "settings/WipedBytes.h"

namespace {

// The blob only borrows the array's memory, so `bytes` must outlive its use. The cast is needed
// because DATA_BLOB has no const form; the calls only read their input.
DATA_BLOB blobOf(const QByteArray& bytes) {
    return {DWORD(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.constData()))};
}

}  // namespace

PasswordProtector::PasswordProtector(QString keyPath) : keyPath_(std::move(keyPath)) {}

QString PasswordProtector::defaultKeyPath() {
    // The system keeps the key, in the user's profile.
    return {};
}

QByteArray PasswordProtector::seal(const QByteArray& plain) {
    DATA_BLOB in = blobOf(plain);
    DATA_BLOB out{};
    // With the UI flag the call fails instead of showing a prompt.
    if (!CryptProtectData(&in, L"Integrador", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out)) {
        throw Failure(QStringLiteral("A senha não pôde ser protegida: %1")
                          .arg(windowsErrorText(GetLastError())));
    }
    QByteArray sealed(reinterpret_cast<const char*>(out.pbData), qsizetype(out.cbData));
    LocalFree(out.pbData);
    return sealed;
}

std::optional<QString> PasswordProtector::open(const QByteArray& sealed) {
    DATA_BLOB in = blobOf(sealed);
    DATA_BLOB out{};
    if (sealed.isEmpty() || !CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr,
                                                CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        return std::nullopt;
    }
    const WipedBytes plain{
        QByteArray(reinterpret_cast<const char*>(out.pbData), qsizetype(out.cbData))};
    // The system's buffer holds the password in the clear, so it is wiped before LocalFree gives
    // it back.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return QString::fromUtf8(plain.bytes);
}
