/*
 * Walks the system's interface list until one entry passes every test; a list that can't be read
 * counts as no network.
 */
#include "net/Connectivity.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

bool networkIsUp() {
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) {
        return false;
    }
    bool up = false;
    for (const ifaddrs* entry = interfaces; entry && !up; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        // An entry may carry no address at all; AF_UNSPEC then fails the family test below.
        const sa_family_t family = entry->ifa_addr ? entry->ifa_addr->sa_family : AF_UNSPEC;
        up = !(flags & IFF_LOOPBACK) && (flags & IFF_UP) && (flags & IFF_RUNNING) &&
             (family == AF_INET || family == AF_INET6);
    }
    freeifaddrs(interfaces);
    return up;
}
