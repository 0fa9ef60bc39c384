#include "net/PacedSocket.h"

#include "net/SendQueue.h"

namespace net = boost::asio;
using boost::system::error_code;

error_code PacedSocket::write(const char* data, std::size_t size) {
    while (size > 0) {
        // Each wait ends as soon as the peer takes some bytes, so progress counts as it is
        // made, however slowly the peer reads.
        std::size_t written = 0;
        qint64 queued = -1;
        const HttpPace::Clock::time_point expiry = pace_.expiry();
        error_code ec = runUntil(
            ioc_,
            [&] {
                followSendQueue(queued);
                return std::min(expiry, pace_.stopBound());
            },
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

// Only once a stop is asked does it matter whether bytes flow between two writes.
void PacedSocket::followSendQueue(qint64& queued) {
    if (!pace_.followsFlow()) {
        return;
    }
    const qint64 now = unsentBytes(socket_);
    if (now >= 0 && queued >= 0 && now < queued) {
        pace_.flowed();
    }
    queued = now;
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
