#include "net/IpLiteral.h"

#include <QHostAddress>
#include <algorithm>
#include <optional>

namespace {

std::optional<QHostAddress> parse(const QString& host) {
    const bool bracketed =
        host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')) && host.size() >= 2;
    const QString bare = bracketed ? host.mid(1).chopped(1) : host;
    // QHostAddress skips blanks and reads up to a NUL: a host holding either, or any other
    // character an address is not written with, is a name.
    const auto addressChar = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F') ||
               u == ':' || u == '.';
    };
    if (bare.isEmpty() || !std::all_of(bare.begin(), bare.end(), addressChar)) {
        return std::nullopt;
    }
    QHostAddress address;
    if (!address.setAddress(bare)) {
        return std::nullopt;
    }
    return address;
}

}  // namespace

bool isIpLiteral(const QString& host) {
    return parse(host).has_value();
}

bool isLoopbackLiteral(const QString& host) {
    const std::optional<QHostAddress> address = parse(host);
    return address && address->isLoopback();
}
