// Placeholder until its issue builds it.
#include "service/FetchChecked.h"
#include "core/Failure.h"

QString FetchChecked(HttpClient&, FormPort&, const QString&) { throw Failure(QStringLiteral("não implementado")); }
