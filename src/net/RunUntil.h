#pragma once

#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstddef>

// Runs one asynchronous operation on the calling thread until it completes or `expiry`
// passes; then cancels it, lets it finish and returns timed_out. `start` receives the
// completion handler, called as handler(error_code, bytes).
template <class Start, class Cancel>
boost::system::error_code runUntil(boost::asio::io_context& ioc,
                                   std::chrono::steady_clock::time_point expiry, Start&& start,
                                   Cancel&& cancel, std::size_t& transferred) {
    bool done = false;
    boost::system::error_code result;
    ioc.restart();
    start([&](boost::system::error_code ec, std::size_t n) {
        done = true;
        result = ec;
        transferred = n;
    });
    while (!done && ioc.run_one_until(expiry) > 0) {
    }
    if (!done) {
        cancel();
        while (!done && ioc.run_one() > 0) {
        }
        return boost::asio::error::timed_out;
    }
    return result;
}
