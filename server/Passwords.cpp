/*
 * Hashes and checks passwords with libsodium. verify() first looks in verified_ for a digest of
 * the same login, password and stored hash, and runs the slow check only when none matches. hash()
 * and check() each hold a turn from turns_ while they work; mutex_ guards verified_ and isn't held
 * during a check, so remembered logins needn't wait for a slow one.
 */
#include "Passwords.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

Passwords::Passwords() {
    // sodium_init() returns 1 when the library was already started, so only a negative value is a
    // failure.
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium failed to start");
    }
    key_.resize(crypto_generichash_KEYBYTES);
    randombytes_buf(key_.data(), key_.size());
}

std::string Passwords::hash(std::string_view password, std::string_view who) {
    std::array<char, crypto_pwhash_STRBYTES> out{};
    const FairTurns::Turn turn(turns_, who);
    if (crypto_pwhash_str(out.data(), password.data(), password.size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        throw std::runtime_error("out of memory while hashing a password");
    }
    return out.data();
}

std::string Passwords::digest(std::string_view login, std::string_view password) const {
    std::array<unsigned char, crypto_generichash_BYTES> out{};
    crypto_generichash_state state;
    crypto_generichash_init(&state, reinterpret_cast<const unsigned char*>(key_.data()),
                            key_.size(), out.size());
    // length-prefixed, so login and password can't shift into each other
    const std::string lengths = std::to_string(login.size()) + ":";
    // "ab" with "c" feeds "2:abc", while "a" with "bc" feeds "1:abc".
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(lengths.data()),
                              lengths.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(login.data()),
                              login.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(password.data()),
                              password.size());
    crypto_generichash_final(&state, out.data(), out.size());
    return std::string(reinterpret_cast<const char*>(out.data()), out.size());
}

bool Passwords::check(const std::string& hash, std::string_view password, std::string_view who) {
    const std::string pw(password);
    const FairTurns::Turn turn(turns_, who);
    return crypto_pwhash_str_verify(hash.c_str(), pw.data(), pw.size()) == 0;
}

const std::string& Passwords::decoy() {
    // If hash() throws, the flag stays unset and the next call tries again.
    std::call_once(decoyOnce_, [this] {
        std::array<unsigned char, 16> random{};
        randombytes_buf(random.data(), random.size());
        decoy_ =
            hash(std::string_view(reinterpret_cast<const char*>(random.data()), random.size()));
    });
    return decoy_;
}

bool Passwords::verify(std::string_view login, std::string_view password, const std::string* hash,
                       std::string_view who) {
    if (hash == nullptr) {
        // decoy() is evaluated before check() takes its turn, so this call doesn't hold two turns
        // at once.
        check(decoy(), password, who);
        return false;
    }
    const std::string mine = digest(login, password);
    // The stored hash is part of the key, so a digest remembered under an old hash isn't found
    // once the account has a new one.
    const std::string slot = std::string(login) + '\0' + *hash;
    {
        std::lock_guard lock(mutex_);
        const auto it = verified_.find(slot);
        // Both digests are crypto_generichash_BYTES long, and sodium_memcmp() compares them in
        // constant time.
        if (it != verified_.end() &&
            sodium_memcmp(it->second.data(), mine.data(), mine.size()) == 0) {
            return true;
        }
    }
    if (!check(*hash, password, who)) {
        return false;
    }
    std::lock_guard lock(mutex_);
    verified_[slot] = mine;
    return true;
}
