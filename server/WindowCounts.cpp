/*
 * Keeps, for each key, the times of its recent events and the number of attempts still running.
 * The queries full() and events() first sweep the whole map, so expired events and idle keys
 * disappear there, while end() and add() record events and then hold the map to its size limit.
 * The times passed in must not go backwards, because expiry looks only at the front of each deque.
 */
#include "WindowCounts.h"

#include <algorithm>

namespace {
// Past this many keys the stalest idle ones are dropped first.
constexpr std::size_t kMaxTracked = 65536;
}  // namespace

void WindowCounts::forgetOld(Clock::time_point now) {
    const auto since = now - window_;
    for (auto it = counts_.begin(); it != counts_.end();) {
        auto& events = it->second.events;
        // An event exactly one window old is already out: with a 60 s window, one at second 0 is
        // gone at second 60.
        while (!events.empty() && events.front() <= since) {
            events.pop_front();
        }
        it = events.empty() && it->second.running == 0 ? counts_.erase(it) : std::next(it);
    }
}

bool WindowCounts::full(std::string_view key, Clock::time_point now) {
    forgetOld(now);
    const auto it = counts_.find(key);
    return it != counts_.end() && it->second.events.size() + it->second.running >= allowance_;
}

std::size_t WindowCounts::events(std::string_view key, Clock::time_point now) {
    forgetOld(now);
    const auto it = counts_.find(key);
    return it == counts_.end() ? 0 : it->second.events.size();
}

void WindowCounts::start(std::string_view key) {
    ++counts_[std::string(key)].running;
}

void WindowCounts::end(std::string_view key, Clock::time_point now, bool counted) {
    const auto it = counts_.find(key);
    if (it == counts_.end()) {
        return;
    }
    Count& count = it->second;
    // The count is unsigned, so an end() without a running attempt must not take it below zero.
    count.running -= count.running > 0 ? 1 : 0;
    if (counted) {
        record(count, now);
    }
    keepTrackedFew();
}

void WindowCounts::add(std::string_view key, Clock::time_point now) {
    auto it = counts_.find(key);
    if (it == counts_.end()) {
        it = counts_.emplace(std::string(key), Count{}).first;
    }
    record(it->second, now);
    keepTrackedFew();
}

void WindowCounts::record(Count& count, Clock::time_point now) {
    count.events.push_back(now);
    // The newest events up to the allowance are enough for full() to answer; with an allowance of
    // 0 one is still kept.
    while (count.events.size() > std::max<std::size_t>(allowance_, 1)) {
        count.events.pop_front();
    }
}

void WindowCounts::keepTrackedFew() {
    while (counts_.size() > kMaxTracked) {
        auto stalest = counts_.end();
        for (auto t = counts_.begin(); t != counts_.end(); ++t) {
            // Keys with a running attempt are passed over, since erasing one would lose its count
            // before end() arrives.
            if (t->second.running == 0 && !t->second.events.empty() &&
                (stalest == counts_.end() ||
                 t->second.events.back() < stalest->second.events.back())) {
                stalest = t;
            }
        }
        // Nothing can be dropped, so the map stays above the limit for now.
        if (stalest == counts_.end()) {
            break;
        }
        counts_.erase(stalest);
    }
}
