#pragma once

#include <algorithm>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstddef>

// How often a wait looks at its expiry again: a stop asked meanwhile moves it closer.
inline constexpr std::chrono::milliseconds kRunUntilLookEvery{50};

// Runs one asynchronous operation on the calling thread until it completes or the time
// `expiry()` gives passes; then cancels it, lets it finish and returns timed_out. `expiry` is
// asked again at least every kRunUntilLookEvery, so a bound that comes closer while it waits is
// kept. `start` receives the completion handler, called as handler(error_code, bytes).
template <class Expiry, class Start, class Cancel>
boost::system::error_code runUntil(boost::asio::io_context& ioc, Expiry&& expiry, Start&& start,
                                   Cancel&& cancel, std::size_t& transferred) {
    using Clock = std::chrono::steady_clock;
    bool done = false;
    boost::system::error_code result;
    ioc.restart();
    start([&](boost::system::error_code ec, std::size_t n) {
        done = true;
        result = ec;
        transferred = n;
    });
    // Runs until the next look; false once the expiry has passed or nothing is left to run.
    const auto runUntilNextLook = [&] {
        const Clock::time_point until = expiry();
        const Clock::time_point now = Clock::now();
        if (now >= until) {
            return false;
        }
        const Clock::time_point look =
            until - now > kRunUntilLookEvery ? now + kRunUntilLookEvery : until;
        return ioc.run_one_until(look) > 0 || !ioc.stopped();
    };
    while (!done && runUntilNextLook()) {
    }
    if (!done) {
        cancel();
        while (!done && ioc.run_one() > 0) {
        }
        return boost::asio::error::timed_out;
    }
    return result;
}
