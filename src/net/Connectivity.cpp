/*
 * Answers from a replacement check when one is set, otherwise from the service's host first and
 * the network interfaces second.
 */
#include "net/Connectivity.h"

#include <QUrl>

#include "net/IpLiteral.h"
#include "net/ServiceAddress.h"

namespace {

// Built on first use, so a check can be set even during static initialisation.
std::function<bool()>& replacement() {
    static std::function<bool()> check;
    return check;
}

// A service on this machine needs no network.
bool serviceIsLocal() {
    const QString host = QUrl(ServiceRoot()).host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    return isLoopbackLiteral(host);
}

}  // namespace

bool IsConnected() {
    if (replacement()) {
        return replacement()();
    }
    return serviceIsLocal() || networkIsUp();
}

void setConnectivityCheck(std::function<bool()> check) {
    replacement() = std::move(check);
}
