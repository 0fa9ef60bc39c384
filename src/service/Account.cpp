// Placeholder until its issue builds it.
#include "service/Account.h"
#include "core/Failure.h"

void Account::btLogClick() { throw Failure(QStringLiteral("não implementado")); }
void Account::RefreshAdventureList() { throw Failure(QStringLiteral("não implementado")); }
void Account::btCrcClick() { throw Failure(QStringLiteral("não implementado")); }
void Account::btMavClick() { throw Failure(QStringLiteral("não implementado")); }
void Account::btNwaClick() { throw Failure(QStringLiteral("não implementado")); }
void Account::btEx2Click() { throw Failure(QStringLiteral("não implementado")); }
void Account::btVipClick() { throw Failure(QStringLiteral("não implementado")); }
