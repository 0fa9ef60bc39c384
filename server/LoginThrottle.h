#pragma once

#include "WindowCounts.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

// Failed logins within a sliding window, per login from all addresses together and per
// client address on any login.
// - A login past its allowance is refused without a password check, except from an address
//   that logged in to it within the window: that address keeps an allowance of its own on
//   the login, so guesses elsewhere never shut its owner out.
// - Every refusal counts against the refused address as a failure would, and an address past
//   its allowance is refused on every login: a guessing loop pays for its refused guesses and
//   stays shut while it goes on.
// - Once a login has been past its allowance, and until it has gone a whole window without a
//   failed or refused attempt, an address that failed on it within the window gets no further
//   check there (unless it is the owner's): one address can't keep the login shut by one new
//   guess as each old one ages out.
// A check under way counts as a failure until it ends: while checks under way alone fill an
// allowance, a newcomer waits for one of them to end rather than run past it.
class LoginThrottle {
  public:
    using Clock = std::chrono::steady_clock;
    struct Limits {
        std::size_t perLogin = 5;
        std::size_t perAddress = 20;
        std::chrono::seconds window{300};
    };

    explicit LoginThrottle(Limits limits);

    enum class Start { Check, Refuse, Wait };
    enum class Outcome { Failed, Succeeded, Unknown };
    // Check: a password check may run, and end() must follow once it is done. Wait: checks
    // under way fill the allowance; wait for one of them to end, then ask again.
    Start begin(std::string_view login, std::string_view address, Clock::time_point now);
    void end(std::string_view login, std::string_view address, Clock::time_point now,
             Outcome outcome);
    // begin() until it answers Check or Refuse, waiting no later than the deadline.
    bool start(std::string_view login, std::string_view address,
               std::chrono::steady_clock::time_point deadline);

  private:
    using Times = std::map<std::string, Clock::time_point, std::less<>>;
    // Under the lock.
    Start judge(std::string_view login, std::string_view address, Clock::time_point now);
    bool within(Times& times, std::string_view key, Clock::time_point now);
    void note(Times& times, std::string_view key, Clock::time_point now);

    std::mutex mutex_;
    std::condition_variable ended_;
    std::uint64_t endings_ = 0;
    std::size_t perLogin_;
    std::chrono::seconds window_;
    WindowCounts byLogin_;
    WindowCounts byAddress_;
    WindowCounts byPair_;  // failures of one address on one login
    Times loggedIn_;       // pair -> last successful login
    Times shut_;           // login -> last attempt on it since its failures filled its allowance
};
