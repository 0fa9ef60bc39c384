#pragma once

#include <QString>
#include <cstddef>

// The 32-byte key that protects the remembered password on posix (Windows keeps its own).
// Wiped when it goes out of scope.
struct SecretKey {
    static constexpr std::size_t size = 32;
    unsigned char bytes[size] = {};
    SecretKey() = default;
    SecretKey(const SecretKey&) = delete;
    SecretKey& operator=(const SecretKey&) = delete;
    ~SecretKey();
};

enum class KeyFileState { Read, Missing, Unusable };

// Reads the key file. `reason` gets a short Portuguese text when the file is unusable.
KeyFileState readKeyFile(const QString& path, SecretKey& key, QString& reason);

// Reads the key file, or makes it on first need: 32 random bytes, mode 0600, appearing
// under its name only once complete. Never replaces an existing file. Throws Failure.
void readOrCreateKeyFile(const QString& path, SecretKey& key);
