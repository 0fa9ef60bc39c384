#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

// Failed logins within a sliding window. An address past its allowance is refused on any
// login. A login past its allowance is refused only to the addresses that failed on it
// themselves, so a guesser elsewhere can't lock its owner out. A refusal checks no
// password: a guessing loop costs the service nothing once it is refused.
class LoginThrottle {
  public:
    using Clock = std::chrono::steady_clock;
    struct Limits {
        std::size_t perLogin = 5;
        std::size_t perAddress = 20;
        std::chrono::seconds window{300};
    };

    explicit LoginThrottle(Limits limits) : limits_(limits) {}

    bool allowed(std::string_view login, std::string_view address, Clock::time_point now);
    void failed(std::string_view login, std::string_view address, Clock::time_point now);

  private:
    struct Failure {
        Clock::time_point when;
        std::string login;
    };
    void forgetOld(Clock::time_point now);

    Limits limits_;
    std::mutex mutex_;
    // Each list keeps no more entries than its allowance: enough to tell "past it".
    std::map<std::string, std::deque<Failure>, std::less<>> byAddress_;
    std::map<std::string, std::deque<Clock::time_point>, std::less<>> byLogin_;
};
