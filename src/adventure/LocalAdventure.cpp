// Placeholder until its issue builds it.
#include "adventure/LocalAdventure.h"
#include "core/Failure.h"

QStringList ListFiles(const QString&) { throw Failure(QStringLiteral("não implementado")); }
void LocalAdventure::AdventsClick(const QString&) { throw Failure(QStringLiteral("não implementado")); }
void LocalAdventure::btIntClick() { throw Failure(QStringLiteral("não implementado")); }
void LocalAdventure::btEx1Click() { throw Failure(QStringLiteral("não implementado")); }
