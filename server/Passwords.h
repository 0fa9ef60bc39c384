#pragma once

#include <map>
#include <mutex>
#include <semaphore>
#include <string>
#include <string_view>

// Password hashes (libsodium crypto_pwhash_str) and their check. A hash check costs a
// deliberate tenth of a second or so; an upload checks the password once per file, so a
// check that succeeded is remembered in memory as a keyed digest (never the password) under
// a key made fresh for each run.
class Passwords {
  public:
    Passwords();
    static std::string hash(std::string_view password);
    bool verify(std::string_view login, std::string_view password, const std::string& hash);

  private:
    std::string digest(std::string_view login, std::string_view password) const;

    std::string key_;
    // Each check takes 64 MiB for a moment; a few at a time are plenty.
    std::counting_semaphore<2> checks_{2};
    std::mutex mutex_;
    std::map<std::string, std::string> verified_;  // login + hash -> digest
};
