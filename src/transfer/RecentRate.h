#pragma once

#include <QtGlobal>
#include <deque>
#include <optional>

// A transfer's rate over its last few seconds, from samples of its bytes so far, so the time
// left follows the link as it is now, not as it was at the start. The clock is the caller's
// (milliseconds, never going back), so a test can drive it.
class RecentRate {
  public:
    static constexpr qint64 kWindowMs = 8000;
    // A rate needs samples at least this far apart; before that, none is given.
    static constexpr qint64 kMinSpanMs = 1000;

    // The transfer's bytes so far at `ms`.
    void add(qint64 ms, qint64 bytesSoFar);
    // Bytes a second over the window; nothing while the samples span too little time or
    // nothing moved.
    std::optional<double> bytesPerSecond() const;
    // Seconds to carry `bytesLeft` at that rate.
    std::optional<qint64> secondsLeft(qint64 bytesLeft) const;

  private:
    struct Sample {
        qint64 ms;
        qint64 bytes;
    };
    std::deque<Sample> samples_;
};
