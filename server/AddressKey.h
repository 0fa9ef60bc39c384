#pragma once

#include <boost/asio/ip/address.hpp>

#include <string>

// The part of a client's address that the per-address limits count by: an IPv4 address
// whole (also when it comes IPv4-mapped), an IPv6 address by its /64, the block one host
// or one home network is normally given.
std::string addressKey(const boost::asio::ip::address& address);
