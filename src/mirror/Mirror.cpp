// Placeholder until its issue builds it.
#include "mirror/Mirror.h"
#include "core/Failure.h"

void Mirror::AdvsDblClick() { throw Failure(QStringLiteral("não implementado")); }
void Mirror::btEspClick() { throw Failure(QStringLiteral("não implementado")); }
void Mirror::btDowClick() { throw Failure(QStringLiteral("não implementado")); }
void Mirror::UploadMediaFile(const QString&) { throw Failure(QStringLiteral("não implementado")); }
bool Mirror::DownloadMediaFile(const QString&) { throw Failure(QStringLiteral("não implementado")); }
