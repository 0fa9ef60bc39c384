#pragma once

#include "FairTurns.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>

// Password hashes (libsodium crypto_pwhash_str) and their check. A hash or a check costs a
// deliberate tenth of a second or so and 64 MiB; a few at a time are plenty, so both wait
// their turn, given fairly among the callers' addresses (`who`). An upload checks the password once
// per file, so a check that succeeded is remembered in memory as a keyed digest (never the
// password) under a key made fresh for each run.
class Passwords {
  public:
    Passwords();
    std::string hash(std::string_view password, std::string_view who = {});
    // With no hash (no such account) the password is checked against a hash of nothing, so
    // an unknown login costs the same time as a wrong password.
    bool verify(std::string_view login, std::string_view password, const std::string* hash,
                std::string_view who);

  private:
    std::string digest(std::string_view login, std::string_view password) const;
    bool check(const std::string& hash, std::string_view password, std::string_view who);
    const std::string& decoy();

    std::string key_;
    FairTurns turns_{2, std::chrono::minutes(1)};
    std::once_flag decoyOnce_;
    std::string decoy_;
    std::mutex mutex_;
    std::map<std::string, std::string> verified_;  // login + hash -> digest
};
