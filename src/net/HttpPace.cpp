/*
 * Works out when a request's waits must end. boundFor() and streamAtLeast() each replace the
 * other's rule, expiry() joins the one in force with the idle limit, and moved() feeds back the
 * bytes that judge the window. A stop's bound is kept apart.
 */
#include "net/HttpPace.h"

#include <algorithm>

#include "core/StopRequest.h"

HttpPace::HttpPace(int idleMs) : idle_(std::chrono::milliseconds(idleMs)) {}

void HttpPace::watch(const StopRequest* stop, bool sends) {
    stop_ = stop;
    sends_ = sends;
}

void HttpPace::boundFor(int ms) {
    deadline_ = Clock::now() + std::chrono::milliseconds(ms);
    // A zero window turns off the progress checks in expiry() and moved().
    window_ = {};
    flowing_ = false;
    lastFlow_ = Clock::now();
}

void HttpPace::streamAtLeast(std::int64_t bytes, int windowMs) {
    deadline_ = Clock::time_point::max();
    window_ = std::chrono::milliseconds(windowMs);
    windowBytes_ = bytes;
    windowStart_ = Clock::now();
    movedInWindow_ = 0;
    flowing_ = true;
    lastFlow_ = windowStart_;
}

HttpPace::Clock::time_point HttpPace::stopBound() const {
    if (stop_ == nullptr || !stop_->requested()) {
        return Clock::time_point::max();
    }
    const Clock::time_point now = Clock::now();
    // Set once, when the stop is first noticed, so later calls don't push the bound back.
    if (stopSeen_ == Clock::time_point::max()) {
        stopSeen_ = now;
    }
    if (!sends_ || stop_->requestedNow()) {
        return stopSeen_;
    }
    // Stop seen at 5 s, last flow at 7.2 s: the bound is 8.2 s.
    return std::max(stopSeen_, lastFlow_) + std::chrono::milliseconds(kStopGraceMs);
}

bool HttpPace::followsFlow() const {
    return sends_ && stop_ != nullptr && stop_->requested() && !stop_->requestedNow();
}

HttpPace::Clock::time_point HttpPace::expiry() const {
    Clock::time_point end = std::min(Clock::now() + idle_, deadline_);
    // A window that already has its bytes no longer cuts a wait short.
    if (window_ > Clock::duration::zero() && movedInWindow_ < windowBytes_) {
        end = std::min(end, windowStart_ + window_);
    }
    return end;
}

bool HttpPace::moved(std::size_t bytes) {
    movedInWindow_ += std::int64_t(bytes);
    const Clock::time_point now = Clock::now();
    if (flowing_ && bytes > 0) {
        lastFlow_ = now;
    }
    if (window_ == Clock::duration::zero()) {
        return true;
    }
    if (now < windowStart_ + window_) {
        return true;
    }
    if (movedInWindow_ < windowBytes_) {
        return false;
    }
    // The next window starts now, not at the old one's end, and surplus bytes aren't carried over.
    windowStart_ = now;
    movedInWindow_ = 0;
    return true;
}
