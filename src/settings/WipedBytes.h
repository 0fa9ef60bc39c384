#pragma once

#include <sodium.h>
#include <QByteArray>

// Plain bytes that are wiped when they go out of scope.
struct WipedBytes {
    QByteArray bytes;
    WipedBytes() = default;
    explicit WipedBytes(QByteArray plain) : bytes(std::move(plain)) {}
    WipedBytes(const WipedBytes&) = delete;
    WipedBytes& operator=(const WipedBytes&) = delete;
    ~WipedBytes() { sodium_memzero(bytes.data(), std::size_t(bytes.size())); }
};
