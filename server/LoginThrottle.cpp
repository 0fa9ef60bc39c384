#include "LoginThrottle.h"

LoginThrottle::Start LoginThrottle::begin(std::string_view login, std::string_view address,
                                          Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (byAddress_.events(address, now) >= byAddress_.allowance() ||
        byLogin_.events(login, now) >= byLogin_.allowance()) {
        return Start::Refuse;
    }
    if (byAddress_.full(address, now) || byLogin_.full(login, now)) {
        return Start::Wait;
    }
    byLogin_.start(login);
    byAddress_.start(address);
    return Start::Check;
}

void LoginThrottle::end(std::string_view login, std::string_view address, Clock::time_point now,
                        bool failed) {
    {
        std::lock_guard lock(mutex_);
        byLogin_.end(login, now, failed);
        byAddress_.end(address, now, failed);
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
            seen = endings_;
        }
        const auto now = Clock::now();
        const Start answer = begin(login, address, now);
        if (answer != Start::Wait) {
            return answer == Start::Check;
        }
        if (now >= deadline) {
            return false;
        }
        std::unique_lock lock(mutex_);
        ended_.wait_until(lock, deadline, [&] { return endings_ != seen; });
    }
}
