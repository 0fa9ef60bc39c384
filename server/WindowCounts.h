#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <string_view>

// Events per key (a login, a client address) within a sliding window, against an
// allowance. An attempt under way counts until it ends, so attempts started at once can't
// overrun the allowance. Not synchronised: its owner locks.
class WindowCounts {
  public:
    using Clock = std::chrono::steady_clock;
    WindowCounts(std::size_t allowance, std::chrono::seconds window)
        : allowance_(allowance), window_(window) {}

    // True when the key's events and attempts under way fill its allowance.
    bool full(std::string_view key, Clock::time_point now);
    // The key's events within the window, attempts under way not counted.
    std::size_t events(std::string_view key, Clock::time_point now);
    std::size_t allowance() const { return allowance_; }
    // An attempt starts; end() must follow, counting it as an event or not.
    void start(std::string_view key);
    void end(std::string_view key, Clock::time_point now, bool counted);
    // An event with no attempt before it.
    void add(std::string_view key, Clock::time_point now);

  private:
    struct Count {
        std::deque<Clock::time_point> events;  // no more than the allowance
        std::size_t running = 0;
    };
    void forgetOld(Clock::time_point now);
    void record(Count& count, Clock::time_point now);
    void keepTrackedFew();

    std::size_t allowance_;
    std::chrono::seconds window_;
    std::map<std::string, Count, std::less<>> counts_;
};
