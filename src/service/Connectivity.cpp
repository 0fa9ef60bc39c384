/*
 * Answers whether a request is worth trying, from the machine's own state and without contacting
 * the service. A replacement check, when set, decides alone; otherwise a loopback service or one
 * usable interface is enough.
 */
#include "service/Connectivity.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QUrl>

#include "service/ServiceAddress.h"

namespace {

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
    // Only literal addresses parse; a name gives a null address and counts as not local, without a
    // lookup.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool someInterfaceIsUp() {
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const auto flags = interface.flags();
        if (flags.testFlag(QNetworkInterface::IsLoopBack) ||
            !flags.testFlag(QNetworkInterface::IsUp) ||
            !flags.testFlag(QNetworkInterface::IsRunning)) {
            continue;
        }
        // An interface can be running and still have no address, and then it doesn't count.
        if (!interface.addressEntries().isEmpty()) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool IsConnected() {
    // An empty function tests false, so passing one to setConnectivityCheck brings the built-in
    // check back.
    if (replacement()) {
        return replacement()();
    }
    return serviceIsLocal() || someInterfaceIsUp();
}

void setConnectivityCheck(std::function<bool()> check) {
    replacement() = std::move(check);
}
