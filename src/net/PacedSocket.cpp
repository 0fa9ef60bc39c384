#include "net/PacedSocket.h"

namespace net = boost::asio;
using boost::system::error_code;

error_code PacedSocket::write(const char* data, std::size_t size) {
    while (size > 0) {
        // Each wait ends as soon as the peer takes some bytes, so progress counts as it is
        // made, however slowly the peer reads.
        std::size_t written = 0;
        error_code ec = runUntil(
            ioc_, [this] { return pace_.expiry(); },
            [&](auto done) { socket_.async_write_some(net::buffer(data, size), done); },
            [&] { cancel(); }, written);
        paced(written, ec);
        if (ec) {
            return ec;
        }
        data += written;
        size -= written;
    }
    return {};
}

void PacedSocket::cancel() {
    error_code ignored;
    socket_.cancel(ignored);
}

void PacedSocket::paced(std::size_t n, error_code& ec) {
    if (!ec && !pace_.moved(n)) {
        ec = net::error::timed_out;
    }
    if (ec == net::error::timed_out && pace_.stopped()) {
        ec = net::error::operation_aborted;
    }
}
