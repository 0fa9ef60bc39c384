#pragma once

#include <QtGlobal>
#include <boost/asio/ip/tcp.hpp>

// Bytes the system still holds to send on a connected socket, those sent and not yet
// acknowledged included; -1 where the system can't tell. Its fall says the peer takes a body,
// long before a write finds room: a send buffer frees in large steps.
qint64 unsentBytes(boost::asio::ip::tcp::socket& socket);
