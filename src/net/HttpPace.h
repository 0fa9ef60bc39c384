#pragma once

#include <chrono>
#include <cstdint>

// The time rules of one request: an idle limit on every wait, an overall deadline while the
// reply is to be held in memory, and a minimum progress while a body streams. Each read or
// write on the connection waits at most until expiry() and reports what it moved.
class HttpPace {
  public:
    using Clock = std::chrono::steady_clock;

    explicit HttpPace(int idleMs);

    // From now until `ms` from now, everything must be over.
    void boundFor(int ms);
    // From now on no deadline, but at least `bytes` in every `windowMs`.
    void streamAtLeast(std::int64_t bytes, int windowMs);

    Clock::time_point deadline() const { return deadline_; }
    // When the next wait must end.
    Clock::time_point expiry() const;
    // Counts `bytes` moved; false when a progress window ended with too little.
    bool moved(std::size_t bytes);

  private:
    Clock::duration idle_;
    Clock::time_point deadline_ = Clock::time_point::max();
    Clock::duration window_{};
    std::int64_t windowBytes_ = 0;
    Clock::time_point windowStart_;
    std::int64_t movedInWindow_ = 0;
};
