#include "LoginThrottle.h"

#include <algorithm>

namespace {
// A login or address table past this many entries drops its stalest ones first.
constexpr std::size_t kMaxTracked = 65536;

template <class Map, class Newest>
void capSize(Map& map, Newest newest) {
    while (map.size() > kMaxTracked) {
        map.erase(std::min_element(map.begin(), map.end(), [&](const auto& a, const auto& b) {
            return newest(a.second) < newest(b.second);
        }));
    }
}
}  // namespace

void LoginThrottle::forgetOld(Clock::time_point now) {
    const auto since = now - limits_.window;
    for (auto it = byAddress_.begin(); it != byAddress_.end();) {
        auto& list = it->second;
        while (!list.empty() && list.front().when <= since) {
            list.pop_front();
        }
        it = list.empty() ? byAddress_.erase(it) : std::next(it);
    }
    for (auto it = byLogin_.begin(); it != byLogin_.end();) {
        auto& list = it->second;
        while (!list.empty() && list.front() <= since) {
            list.pop_front();
        }
        it = list.empty() ? byLogin_.erase(it) : std::next(it);
    }
}

bool LoginThrottle::allowed(std::string_view login, std::string_view address,
                            Clock::time_point now) {
    std::lock_guard lock(mutex_);
    forgetOld(now);
    const auto mine = byAddress_.find(address);
    if (mine == byAddress_.end()) {
        return true;
    }
    if (mine->second.size() >= limits_.perAddress) {
        return false;
    }
    const auto all = byLogin_.find(login);
    if (all == byLogin_.end() || all->second.size() < limits_.perLogin) {
        return true;
    }
    return std::none_of(mine->second.begin(), mine->second.end(),
                        [&](const Failure& f) { return f.login == login; });
}

void LoginThrottle::failed(std::string_view login, std::string_view address,
                           Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto& mine = byAddress_[std::string(address)];
    mine.push_back({now, std::string(login)});
    while (mine.size() > std::max<std::size_t>(limits_.perAddress, 1)) {
        mine.pop_front();
    }
    auto& all = byLogin_[std::string(login)];
    all.push_back(now);
    while (all.size() > std::max<std::size_t>(limits_.perLogin, 1)) {
        all.pop_front();
    }
    capSize(byAddress_, [](const std::deque<Failure>& l) { return l.back().when; });
    capSize(byLogin_, [](const std::deque<Clock::time_point>& l) { return l.back(); });
}
