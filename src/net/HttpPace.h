#pragma once

#include <chrono>
#include <cstdint>

class StopRequest;

// The time rules of one request: an idle limit on every wait, an overall deadline while the
// reply is to be held in memory, and a minimum progress while a body streams. Each read or
// write on the connection waits at most until expiry() and reports what it moved.
//
// A stop asked for (StopRequest) ends the request at its next wait, with one exception: once
// request() was asked (not requestNow()), a request that sends a body (an upload) goes on while
// its body flows, and its reply then has kStopGraceMs from the stop or from the moment the
// peer took the body's last bytes, whichever is later, to come whole. The body flows while the
// peer takes bytes at least every kStopGraceMs: a write finds room, or (where the system tells,
// SendQueue) the bytes it still holds to send fall. So a file on its way is finished, and an
// answer the service keeps back or drips is not waited for.
class HttpPace {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kStopGraceMs = 1000;

    explicit HttpPace(int idleMs);

    // Follows `stop` (may be null); `sends`: the request sends a body.
    void watch(const StopRequest* stop, bool sends);

    // From now until `ms` from now, everything must be over.
    void boundFor(int ms);
    // From now on no deadline, but at least `bytes` in every `windowMs`.
    void streamAtLeast(std::int64_t bytes, int windowMs);

    Clock::time_point deadline() const { return deadline_; }
    // When a wait that begins now must end, a stop aside (stopBound() moves while it waits).
    Clock::time_point expiry() const;
    // When a stop asked for ends the request; the far future while none is.
    Clock::time_point stopBound() const;
    // Whether a stop is what ends the request now.
    bool stopped() const { return stopBound() <= Clock::now(); }
    // Counts `bytes` moved; false when a progress window ended with too little.
    bool moved(std::size_t bytes);
    // Whether a stop keeps the request going only while its body flows; flowed() says it did
    // while no write ended (the peer took some of what was written).
    bool followsFlow() const;
    void flowed() { lastFlow_ = Clock::now(); }

  private:
    Clock::duration idle_;
    Clock::time_point deadline_ = Clock::time_point::max();
    Clock::duration window_{};
    std::int64_t windowBytes_ = 0;
    Clock::time_point windowStart_;
    std::int64_t movedInWindow_ = 0;

    const StopRequest* stop_ = nullptr;
    bool sends_ = false;
    bool flowing_ = false;  // a body streams: its writes keep a sending request going
    Clock::time_point lastFlow_ = Clock::now();
    mutable Clock::time_point stopSeen_ = Clock::time_point::max();
};
