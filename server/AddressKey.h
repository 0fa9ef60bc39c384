#pragma once

#include <boost/asio/ip/address.hpp>

#include <string>

// How loopback clients count: all as one client (the default: anyone on this machine can pick
// any of 127.0.0.0/8), or each address apart, for tests that play many clients on one machine.
enum class Loopback { One, Each };

// The part of a client's address that the per-address limits count by: an IPv4 address
// whole (also when it comes IPv4-mapped), an IPv6 address by its /64, the block one host
// or one home network is normally given; 127.0.0.0/8 and ::1 together as one.
std::string addressKey(const boost::asio::ip::address& address, Loopback loopback = Loopback::One);
