/*
 * Decides from the text alone whether a host is a numeric IPv4 or IPv6 address, and whether that
 * address is loopback; no name is looked up, so "localhost" is neither. Both questions go through
 * parse(), which takes off a pair of square brackets and yields the raw address bytes.
 */
#include "service/IpLiteral.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <cstring>
#include <optional>

namespace {

struct Address {
    bool v6 = false;
    // Sized for IPv6; an IPv4 address fills only the first four, so v6 tells how to read them.
    unsigned char bytes[sizeof(in6_addr)] = {};
};

std::optional<Address> parse(const QString& host) {
    const bool bracketed =
        host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')) && host.size() >= 2;
    const QString bare = bracketed ? host.mid(1).chopped(1) : host;
    // inet_pton reads up to a NUL: a host that holds one is no address.
    if (bare.contains(QChar(0))) {
        return std::nullopt;
    }
    const QByteArray text = bare.toLatin1();
    Address address;
    if (inet_pton(AF_INET, text.constData(), address.bytes) == 1) {
        return address;
    }
    address.v6 = true;
    if (inet_pton(AF_INET6, text.constData(), address.bytes) == 1) {
        return address;
    }
    return std::nullopt;
}

}  // namespace

bool isIpLiteral(const QString& host) {
    return parse(host).has_value();
}

bool isLoopbackLiteral(const QString& host) {
    const std::optional<Address> address = parse(host);
    if (!address) {
        return false;
    }
    if (!address->v6) {
        return address->bytes[0] == 127;
    }
    static constexpr unsigned char kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static constexpr unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::memcmp(address->bytes, kLoopback, 16) == 0 ||
           (std::memcmp(address->bytes, kMappedPrefix, 12) == 0 && address->bytes[12] == 127);
}
