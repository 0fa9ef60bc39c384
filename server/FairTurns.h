#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

// A few turns at a time for slow work (password hashes), given out fairly among keys (client
// addresses): of those waiting, the key served least within the recent past goes first, the
// earliest comer among equals. A flood from a few addresses then delays anyone else by about
// the length of the turns already running, not by the flood's whole queue.
class FairTurns {
  public:
    using Clock = std::chrono::steady_clock;
    FairTurns(std::size_t turns, Clock::duration memory) : free_(turns), memory_(memory) {}

    // Holds a turn for as long as it lives.
    class Turn {
      public:
        Turn(FairTurns& turns, std::string_view key);
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

      private:
        FairTurns& turns_;
    };

    // How many wait for a turn now.
    std::size_t waiting();

  private:
    struct Waiter {
        std::string key;
        std::uint64_t order;
    };
    void acquire(std::string_view key);
    void release();
    // Under the lock: the order number of the waiter that goes next.
    std::uint64_t next(Clock::time_point now) const;
    void record(const std::string& key, Clock::time_point now);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t free_;
    Clock::duration memory_;
    std::uint64_t nextOrder_ = 0;
    std::list<Waiter> waiting_;
    std::map<std::string, std::deque<Clock::time_point>, std::less<>> served_;
};
