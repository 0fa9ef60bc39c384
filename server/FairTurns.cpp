/*
 * Hands out a fixed number of turns, choosing among the waiters by how many turns their key
 * started lately. A Turn's constructor blocks in acquire until a turn is free and next picks its
 * order number; its destructor gives the turn back. The state is shared under one mutex, and a
 * change wakes all waiters, because only the chosen one can go on.
 */
#include "FairTurns.h"

#include <algorithm>
#include <limits>

namespace {
// Enough history to rank a flooding key far behind others; older turns are forgotten.
constexpr std::size_t kRememberedPerKey = 256;
constexpr std::size_t kRememberedKeys = 4096;
}  // namespace

FairTurns::Turn::Turn(FairTurns& turns, std::string_view key) : turns_(turns) {
    turns_.acquire(key);
}

FairTurns::Turn::~Turn() {
    turns_.release();
}

std::uint64_t FairTurns::next(Clock::time_point now) const {
    const auto since = now - memory_;
    std::size_t fewest = std::numeric_limits<std::size_t>::max();
    std::uint64_t chosen = 0;
    for (const Waiter& w : waiting_) {
        std::size_t served = 0;
        if (const auto it = served_.find(w.key); it != served_.end()) {
            const auto& times = it->second;
            // Times are in rising order, so this counts the ones newer than the cutoff. With a
            // memory of 60 and now at 100, starts at 30, 40, 70 and 90 count as 2.
            served = static_cast<std::size_t>(times.end() -
                                              std::upper_bound(times.begin(), times.end(), since));
        }
        // Strictly less, so the earlier waiter wins a tie: the list is in order of arrival.
        if (served < fewest) {
            fewest = served;
            chosen = w.order;
        }
    }
    return chosen;
}

void FairTurns::record(const std::string& key, Clock::time_point now) {
    auto& times = served_[key];
    times.push_back(now);
    // The time just added is newer than the cutoff as long as memory_ is above zero, so the deque
    // keeps an entry for the back() calls below.
    while (times.size() > kRememberedPerKey || times.front() <= now - memory_) {
        times.pop_front();
    }
    if (served_.size() > kRememberedKeys) {
        for (auto it = served_.begin(); it != served_.end();) {
            it = it->second.back() <= now - memory_ ? served_.erase(it) : std::next(it);
        }
    }
    // When too many keys are still recent, the one whose last turn is oldest goes, and counts as
    // unserved if it returns.
    while (served_.size() > kRememberedKeys) {
        served_.erase(std::min_element(served_.begin(), served_.end(), [](auto& a, auto& b) {
            return a.second.back() < b.second.back();
        }));
    }
}

void FairTurns::acquire(std::string_view key) {
    std::unique_lock lock(mutex_);
    const std::uint64_t mine = nextOrder_++;
    waiting_.push_back({std::string(key), mine});
    const auto place = std::prev(waiting_.end());
    changed_.wait(lock, [&] { return free_ > 0 && next(Clock::now()) == mine; });
    --free_;
    // Must come before the erase, which destroys the key.
    record(place->key, Clock::now());
    waiting_.erase(place);
    // Another turn may be free for the next in line.
    changed_.notify_all();
}

void FairTurns::release() {
    {
        std::lock_guard lock(mutex_);
        ++free_;
    }
    changed_.notify_all();
}

std::size_t FairTurns::waiting() {
    std::lock_guard lock(mutex_);
    return waiting_.size();
}
