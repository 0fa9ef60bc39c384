#pragma once

#include <atomic>

// What a transfer throws when it ends early because a stop was asked for. It is no Failure:
// nothing that turns failures into texts or skips a failed file may take it for one.
struct TransferStopped {};

// A request to end a transfer early. Asked from any thread, or from a signal handler (a
// lock-free atomic store is all it does); the runners look before each file starts and a
// download's sink as each piece of a body arrives. Once asked it stays asked.
class StopRequest {
  public:
    void request() noexcept { requested_.store(true); }
    bool requested() const noexcept { return requested_.load(); }
    // Throws TransferStopped once a stop was asked for.
    void check() const {
        if (requested()) {
            throw TransferStopped{};
        }
    }

  private:
    static_assert(std::atomic<bool>::is_always_lock_free);
    std::atomic<bool> requested_{false};
};
