/*
 * Turns a client address into the text that limits count by, trying IPv4, then IPv4-mapped, then
 * plain IPv6.
 */
#include "AddressKey.h"

namespace {
constexpr const char* kLoopbackKey = "loopback";
}  // namespace

std::string addressKey(const boost::asio::ip::address& address, Loopback loopback) {
    const bool one = loopback == Loopback::One;
    if (address.is_v4()) {
        const auto v4 = address.to_v4();
        return one && v4.is_loopback() ? kLoopbackKey : v4.to_string();
    }
    const auto v6 = address.to_v6();
    // Has to come before the loopback test below, which knows the IPv6 loopback but not a mapped
    // one.
    if (v6.is_v4_mapped()) {
        const auto v4 = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6);
        return one && v4.is_loopback() ? kLoopbackKey : v4.to_string();
    }
    if (one && v6.is_loopback()) {
        return kLoopbackKey;
    }
    // Clears bytes 8 to 15, so addresses that share their first 64 bits get one key.
    auto bytes = v6.to_bytes();
    for (std::size_t i = 8; i < bytes.size(); ++i) {
        bytes[i] = 0;
    }
    return boost::asio::ip::address_v6(bytes).to_string() + "/64";
}
