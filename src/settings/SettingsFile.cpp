// Placeholder until its issue builds it.
#include "settings/SettingsFile.h"
#include "core/Failure.h"

void SettingsFile::startStep(LoginFields&) { throw Failure(QStringLiteral("não implementado")); }
void SettingsFile::endStep(const LoginFields&) { throw Failure(QStringLiteral("não implementado")); }
