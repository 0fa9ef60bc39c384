#include "transfer/RecentRate.h"

#include <algorithm>
#include <cmath>

namespace {

// Samples closer than this to the one before replace the newest, so a burst of small files
// keeps the list short.
constexpr qint64 kSampleEveryMs = 100;

}  // namespace

void RecentRate::add(qint64 ms, qint64 bytesSoFar) {
    if (samples_.size() >= 2 && ms - samples_[samples_.size() - 2].ms < kSampleEveryMs) {
        samples_.back() = {ms, bytesSoFar};
    } else {
        samples_.push_back({ms, bytesSoFar});
    }
    // The oldest kept is the last one at or before the window's start, so the window is whole.
    while (samples_.size() > 2 && samples_[1].ms <= ms - kWindowMs) {
        samples_.pop_front();
    }
}

std::optional<double> RecentRate::bytesPerSecond() const {
    if (samples_.size() < 2) {
        return std::nullopt;
    }
    const Sample& first = samples_.front();
    const Sample& last = samples_.back();
    const qint64 span = last.ms - first.ms;
    if (span < kMinSpanMs || last.bytes <= first.bytes) {
        return std::nullopt;
    }
    return double(last.bytes - first.bytes) * 1000.0 / double(span);
}

std::optional<qint64> RecentRate::secondsLeft(qint64 bytesLeft) const {
    const std::optional<double> rate = bytesPerSecond();
    if (!rate) {
        return std::nullopt;
    }
    return std::llround(double(std::max<qint64>(bytesLeft, 0)) / *rate);
}
