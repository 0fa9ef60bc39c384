// Placeholder until its issue builds it.
#include "service/Connectivity.h"
#include "core/Failure.h"

bool IsConnected() { throw Failure(QStringLiteral("não implementado")); }
void setConnectivityCheck(std::function<bool()>) { throw Failure(QStringLiteral("não implementado")); }
