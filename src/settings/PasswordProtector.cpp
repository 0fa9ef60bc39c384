// Placeholder until its issue builds it.
#include "settings/PasswordProtector.h"
#include "core/Failure.h"

PasswordProtector::PasswordProtector(QString keyPath) : keyPath_(std::move(keyPath)) {}
QString PasswordProtector::defaultKeyPath() { throw Failure(QStringLiteral("não implementado")); }
QString PasswordProtector::protect(const QString&) { throw Failure(QStringLiteral("não implementado")); }
bool PasswordProtector::isProtected(const QString&) { throw Failure(QStringLiteral("não implementado")); }
std::optional<QString> PasswordProtector::unprotect(const QString&) { throw Failure(QStringLiteral("não implementado")); }
