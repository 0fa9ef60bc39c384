#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// Room promised to request bodies still on their way, so that bodies in flight count against
// the free-space floor and their account's quota before they are stored: each admitted body
// holds its declared length (a chunked one, what has come so far) until its request ends.
// Bytes a body has already written to its temporary file are out of the disk's free space
// already, so they are not counted twice. Bodies on their way at once are also counted per
// account and per client address, so slow bodies from a few can't hold every connection.
class BodyRoom {
  public:
    enum class Verdict { Fits, NoDisk, NoQuota, TooMany };

    // freeAboveFloor: bytes the disk may still take before the floor (below it: less than
    // nothing), read anew each time.
    // maxBodies: bodies on their way at once per account, and per client address.
    BodyRoom(std::function<std::int64_t()> freeAboveFloor, std::size_t maxBodies)
        : freeAboveFloor_(std::move(freeAboveFloor)), maxBodies_(maxBodies) {}
    BodyRoom(const BodyRoom&) = delete;
    BodyRoom& operator=(const BodyRoom&) = delete;

    class Hold {
      public:
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        // The body has brought `total` bytes, onto disk or not; a chunked body's hold grows
        // with them, and Fits only while they fit.
        Verdict arrived(std::uint64_t total, bool onDisk);
        std::uint64_t bytes() const;

      private:
        friend class BodyRoom;
        Hold(BodyRoom& room, long long account, std::string peer, std::uint64_t bytes,
             std::uint64_t quotaLeft, bool grows)
            : room_(room),
              account_(account),
              peer_(std::move(peer)),
              bytes_(bytes),
              quotaLeft_(quotaLeft),
              grows_(grows) {}
        BodyRoom& room_;
        long long account_;
        std::string peer_;
        std::uint64_t bytes_;
        std::uint64_t spooled_ = 0;
        std::uint64_t quotaLeft_;
        bool grows_;
    };

    // A body of `bytes` (nothing when its length is not declared: it grows as it comes) for
    // an account that may still keep `quotaLeft` bytes, from the client address `peer`. Null,
    // with the verdict, when it does not fit beside the bodies already on their way.
    std::shared_ptr<Hold> reserve(long long account, const std::string& peer,
                                  std::optional<std::uint64_t> bytes, std::uint64_t quotaLeft,
                                  Verdict& verdict);
    // Bytes the disk may still take before its floor once every body on its way has come,
    // leaving out `own` (a body about to be stored).
    std::uint64_t freeAfterBodies(const Hold* own = nullptr);

  private:
    // Under the lock; below zero when the disk went under its floor or promised too much.
    std::int64_t room(const Hold* own) const;
    void release(Hold& hold);

    std::function<std::int64_t()> freeAboveFloor_;
    std::size_t maxBodies_;
    mutable std::mutex mutex_;
    std::uint64_t reserved_ = 0;
    std::uint64_t spooled_ = 0;
    std::map<long long, std::uint64_t> byAccount_;
    std::map<long long, std::size_t> bodiesByAccount_;
    std::map<std::string, std::size_t, std::less<>> bodiesByAddress_;
};
