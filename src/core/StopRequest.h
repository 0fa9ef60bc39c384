#pragma once

#include <atomic>

// What a transfer throws when it ends early because a stop was asked for. It is no Failure:
// nothing that turns failures into texts or skips a failed file may take it for one.
struct TransferStopped {};

// A request to end a transfer early. Asked from any thread, or from a signal handler (lock-free
// atomic operations are all it does); the runners look before each file starts, a download's
// sink as each piece of a body arrives, and the HTTP client at every wait (see HttpPace). Once
// asked it stays asked.
//
// Two degrees: request() lets an upload's file on its way finish while its bytes flow, and
// ends anything else under way; requestNow() ends everything under way at once.
class StopRequest {
  public:
    void request() noexcept {
        int none = kNone;
        level_.compare_exchange_strong(none, kFinishSending);
    }
    void requestNow() noexcept { level_.store(kNow); }
    bool requested() const noexcept { return level_.load() != kNone; }
    bool requestedNow() const noexcept { return level_.load() == kNow; }
    // Throws TransferStopped once a stop was asked for.
    void check() const {
        if (requested()) {
            throw TransferStopped{};
        }
    }

  private:
    static constexpr int kNone = 0;
    static constexpr int kFinishSending = 1;
    static constexpr int kNow = 2;
    static_assert(std::atomic<int>::is_always_lock_free);
    std::atomic<int> level_{kNone};
};
