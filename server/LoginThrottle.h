#pragma once

#include "WindowCounts.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>

// Failed logins within a sliding window, per login from all addresses together and per
// client address on any login. A login or an address past its allowance is refused without
// a password check until its failures age out of the window: a guessing loop costs the
// service nothing once refused, and many addresses together get no more checks on one login
// than one would. A check under way counts as a failure until it ends: while checks under
// way alone fill an allowance, a newcomer waits for one of them to end (most are the owner's
// own logins, which succeed) rather than run past it.
class LoginThrottle {
  public:
    using Clock = std::chrono::steady_clock;
    struct Limits {
        std::size_t perLogin = 5;
        std::size_t perAddress = 20;
        std::chrono::seconds window{300};
    };

    explicit LoginThrottle(Limits limits)
        : byLogin_(limits.perLogin, limits.window), byAddress_(limits.perAddress, limits.window) {}

    enum class Start { Check, Refuse, Wait };
    // Check: a password check may run, and end() must follow once it is done. Wait: checks
    // under way fill the allowance; wait for one of them to end, then ask again.
    Start begin(std::string_view login, std::string_view address, Clock::time_point now);
    void end(std::string_view login, std::string_view address, Clock::time_point now, bool failed);
    // begin() until it answers Check or Refuse, waiting no later than the deadline.
    bool start(std::string_view login, std::string_view address,
               std::chrono::steady_clock::time_point deadline);

  private:
    std::mutex mutex_;
    std::condition_variable ended_;
    std::uint64_t endings_ = 0;
    WindowCounts byLogin_;
    WindowCounts byAddress_;
};
