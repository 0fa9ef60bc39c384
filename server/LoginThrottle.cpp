/*
 * Paces login checks by login, by address and by the pair of the two. A caller goes through
 * start(), which repeats begin() until judge() gives a final answer or the deadline passes. Each
 * start() that returned true needs one end() with the same login and address, which records the
 * outcome and wakes the waiting callers. The maps of recent successes and of shut logins are
 * shared by all threads under mutex_.
 */
#include "LoginThrottle.h"

#include <algorithm>

namespace {
// Past this many remembered logins or pairs the stalest are dropped first.
constexpr std::size_t kMaxRemembered = 65536;

// One key for a login on an address; the length keeps "ab"+"c" apart from "a"+"bc".
std::string pairKey(std::string_view login, std::string_view address) {
    // "ab" with "c" gives "2:abc", "a" with "bc" gives "1:abc".
    return std::to_string(login.size()) + ":" + std::string(login) + std::string(address);
}
}  // namespace

LoginThrottle::LoginThrottle(Limits limits)
    : perLogin_(limits.perLogin),
      window_(limits.window),
      byLogin_(limits.perLogin, limits.window),
      byAddress_(limits.perAddress, limits.window),
      byPair_(limits.perLogin, limits.window) {}

// Call with mutex_ held, since a lookup erases an expired entry. An entry exactly one window old
// has expired.
bool LoginThrottle::within(Times& times, std::string_view key, Clock::time_point now) {
    const auto it = times.find(key);
    if (it == times.end()) {
        return false;
    }
    if (it->second <= now - window_) {
        times.erase(it);
        return false;
    }
    return true;
}

void LoginThrottle::note(Times& times, std::string_view key, Clock::time_point now) {
    times.insert_or_assign(std::string(key), now);
    if (times.size() <= kMaxRemembered) {
        return;
    }
    for (auto it = times.begin(); it != times.end();) {
        it = it->second <= now - window_ ? times.erase(it) : std::next(it);
    }
    // A call adds at most one entry, so this linear scan runs at most once per call.
    while (times.size() > kMaxRemembered) {
        times.erase(std::min_element(times.begin(), times.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        }));
    }
}

LoginThrottle::Start LoginThrottle::judge(std::string_view login, std::string_view address,
                                          Clock::time_point now) {
    if (byAddress_.events(address, now) >= byAddress_.allowance()) {
        return Start::Refuse;
    }
    const std::string pair = pairKey(login, address);
    // A pair that logged in within the window is judged by its own events, so failures from other
    // addresses don't lock it out.
    if (within(loggedIn_, pair, now)) {
        if (byPair_.events(pair, now) >= perLogin_) {
            return Start::Refuse;
        }
        return byPair_.full(pair, now) || byAddress_.full(address, now) ? Start::Wait
                                                                        : Start::Check;
    }
    // While a login is marked shut, an address with even one event for it is refused, though the
    // login's own count may have dropped below its allowance.
    if (byLogin_.events(login, now) >= byLogin_.allowance() ||
        (within(shut_, login, now) && byPair_.events(pair, now) > 0)) {
        return Start::Refuse;
    }
    return byAddress_.full(address, now) || byLogin_.full(login, now) ? Start::Wait : Start::Check;
}

LoginThrottle::Start LoginThrottle::begin(std::string_view login, std::string_view address,
                                          Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const Start answer = judge(login, address, now);
    if (answer == Start::Refuse) {
        // Charged to the address alone: a refused try adds nothing to the login's or the pair's
        // count.
        byAddress_.add(address, now);
        // Someone still knocks at a login that was shut: keep watching it.
        if (within(shut_, login, now)) {
            note(shut_, login, now);
        }
    } else if (answer == Start::Check) {
        byLogin_.start(login);
        byAddress_.start(address);
        byPair_.start(pairKey(login, address));
    }
    return answer;
}

void LoginThrottle::end(std::string_view login, std::string_view address, Clock::time_point now,
                        Outcome outcome) {
    {
        std::lock_guard lock(mutex_);
        const bool failed = outcome == Outcome::Failed;
        const std::string pair = pairKey(login, address);
        byLogin_.end(login, now, failed);
        byAddress_.end(address, now, failed);
        byPair_.end(pair, now, failed);
        // Checked after the counters are updated, so the failure just recorded counts too.
        if (failed &&
            (byLogin_.events(login, now) >= byLogin_.allowance() || within(shut_, login, now))) {
            note(shut_, login, now);
        }
        if (outcome == Outcome::Succeeded) {
            note(loggedIn_, pair, now);
        }
        ++endings_;
    }
    ended_.notify_all();
}

bool LoginThrottle::start(std::string_view login, std::string_view address,
                          std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        std::uint64_t seen = 0;
        {
            std::lock_guard lock(mutex_);
            // Read before judging: if seen is 7 and a check ends before the wait below, endings_
            // is 8 and the wait returns at once instead of missing the wakeup.
            seen = endings_;
        }
        const auto now = Clock::now();
        const Start answer = begin(login, address, now);
        if (answer != Start::Wait) {
            return answer == Start::Check;
        }
        // Tested after begin(), so even a caller whose deadline has passed is judged once.
        if (now >= deadline) {
            return false;
        }
        std::unique_lock lock(mutex_);
        ended_.wait_until(lock, deadline, [&] { return endings_ != seen; });
    }
}
