#pragma once

#include <QtGlobal>
#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/system_error.hpp>
#include <cstdint>

#include "net/HttpPace.h"
#include "net/RunUntil.h"

// A connected socket whose every read and write waits at most as long as the request's pace
// allowed when it began, or a stop the pace follows allows now; a wait that ends so, or a progress
// window left short, is timed_out, and one that a stop asked for ends is operation_aborted. It
// meets Beast's SyncReadStream, so the reply is read with Beast's own read_header and read_some.
class PacedSocket {
  public:
    PacedSocket(boost::asio::io_context& ioc, boost::asio::ip::tcp::socket& socket, HttpPace& pace)
        : ioc_(ioc), socket_(socket), pace_(pace) {}

    template <class MutableBuffers>
    std::size_t read_some(const MutableBuffers& buffers, boost::system::error_code& ec) {
        std::size_t n = 0;
        qint64 queued = -1;
        const HttpPace::Clock::time_point expiry = pace_.expiry();
        ec = runUntil(
            ioc_,
            [&] {
                followSendQueue(queued);
                return std::min(expiry, pace_.stopBound());
            },
            [&](auto done) { socket_.async_read_some(buffers, done); }, [&] { cancel(); }, n);
        received_ += n;
        paced(n, ec);
        return n;
    }

    template <class MutableBuffers>
    std::size_t read_some(const MutableBuffers& buffers) {
        boost::system::error_code ec;
        const std::size_t n = read_some(buffers, ec);
        if (ec) {
            throw boost::system::system_error(ec);
        }
        return n;
    }

    // Writes all of `data`; the first error ends it.
    boost::system::error_code write(const char* data, std::size_t size);

    // Bytes of the reply read so far: none means the peer sent nothing back.
    std::uint64_t received() const { return received_; }

  private:
    void followSendQueue(qint64& queued);
    void cancel();
    void paced(std::size_t n, boost::system::error_code& ec);

    boost::asio::io_context& ioc_;
    boost::asio::ip::tcp::socket& socket_;
    HttpPace& pace_;
    std::uint64_t received_ = 0;
};
