#include "cli/SecretVariable.h"

#include <cstdlib>
#include <cstring>

// Unsetting drops only the pointer: the bytes stay where the process started with them.
std::optional<QString> takeSecretVariable(const char* name) {
    char* const value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    QString text = QString::fromLocal8Bit(value);
    explicit_bzero(value, std::strlen(value));
    qunsetenv(name);
    return text;
}
