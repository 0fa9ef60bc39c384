#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <chrono>
#include <utility>

// Runs one asynchronous operation on a connection's own io_context to its end, or until the
// deadline closes the stream. Each connection runs on its own thread, so this is its
// blocking call with a time limit.
template <class Initiate>
boost::beast::error_code runUntil(boost::asio::io_context& ioc, boost::beast::tcp_stream& stream,
                                  std::chrono::steady_clock::time_point deadline,
                                  Initiate&& initiate) {
    stream.expires_at(deadline);
    boost::beast::error_code result = boost::asio::error::would_block;
    std::forward<Initiate>(initiate)(
        [&result](boost::beast::error_code ec, std::size_t) { result = ec; });
    ioc.restart();
    ioc.run();
    return result;
}
