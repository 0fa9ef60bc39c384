#include "net/HttpPace.h"

#include <algorithm>

HttpPace::HttpPace(int idleMs) : idle_(std::chrono::milliseconds(idleMs)) {}

void HttpPace::boundFor(int ms) {
    deadline_ = Clock::now() + std::chrono::milliseconds(ms);
    window_ = {};
}

void HttpPace::streamAtLeast(std::int64_t bytes, int windowMs) {
    deadline_ = Clock::time_point::max();
    window_ = std::chrono::milliseconds(windowMs);
    windowBytes_ = bytes;
    windowStart_ = Clock::now();
    movedInWindow_ = 0;
}

HttpPace::Clock::time_point HttpPace::expiry() const {
    Clock::time_point end = std::min(Clock::now() + idle_, deadline_);
    if (window_ > Clock::duration::zero() && movedInWindow_ < windowBytes_) {
        end = std::min(end, windowStart_ + window_);
    }
    return end;
}

bool HttpPace::moved(std::size_t bytes) {
    movedInWindow_ += std::int64_t(bytes);
    if (window_ == Clock::duration::zero()) {
        return true;
    }
    const Clock::time_point now = Clock::now();
    if (now < windowStart_ + window_) {
        return true;
    }
    if (movedInWindow_ < windowBytes_) {
        return false;
    }
    windowStart_ = now;
    movedInWindow_ = 0;
    return true;
}
