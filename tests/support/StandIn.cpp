/*
 * Builds the service's address from host and port, and turns the two add calls into admin() runs,
 * which each platform carries out in its own way.
 */
#include "support/StandIn.h"

// A colon marks the host as IPv6: "::1" with port "80" becomes "[::1]:80".
QString StandIn::withPort(const QString& host, const QString& port) {
    return (host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host) +
           QLatin1Char(':') + port;
}

QString StandIn::siteRoot() const {
    return QStringLiteral("http://") + withPort(host_, QString::number(port_)) + QLatin1Char('/');
}

bool StandIn::addAccount(const QString& login, const QString& password, const QString& name,
                         const QString& email) {
    return admin({"--add-account", login, "--name", name, "--email", email}, password) == 0;
}

bool StandIn::addAdventure(const QString& prefix, const QString& name, const QString& owner) {
    return admin({"--add-adventure", prefix, "--adventure-name", name, "--owner", owner}) == 0;
}
