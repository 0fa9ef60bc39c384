/*
 * Keeps the books on request bodies in flight, under one mutex. reserve admits a body and hands
 * out a Hold, arrived updates it as bytes come, and its destructor gives everything back through
 * release. A Hold's bytes are also part of the shared totals, so both must change together. The
 * BodyRoom has to outlive its Holds, and a Hold must not be destroyed with the mutex held, since
 * release locks it.
 */
#include "BodyRoom.h"

#include <algorithm>

namespace {
// A plain cast would turn a declared length of 2^64 - 1 into -1, which would seem to fit; capped,
// it stays huge.
std::int64_t signedBytes(std::uint64_t bytes) {
    return static_cast<std::int64_t>(std::min<std::uint64_t>(bytes, INT64_MAX));
}
}  // namespace

std::int64_t BodyRoom::room(const Hold* own) const {
    // Bytes still to come are reserved minus spooled. With 100 free, 60 reserved and 20 of those
    // spooled, 40 are to come and 60 remain; leaving that body out as own gives 100 again.
    std::int64_t room = freeAboveFloor_() + signedBytes(spooled_) - signedBytes(reserved_);
    if (own != nullptr) {
        room += signedBytes(own->bytes_) - signedBytes(own->spooled_);
    }
    return room;
}

std::uint64_t BodyRoom::freeAfterBodies(const Hold* own) {
    std::lock_guard lock(mutex_);
    const std::int64_t left = room(own);
    return left > 0 ? static_cast<std::uint64_t>(left) : 0;
}

std::shared_ptr<BodyRoom::Hold> BodyRoom::reserve(long long account, const std::string& peer,
                                                  std::optional<std::uint64_t> bytes,
                                                  std::uint64_t quotaLeft, Verdict& verdict) {
    std::lock_guard lock(mutex_);
    const auto mine = bodiesByAddress_.find(peer);
    const auto ours = bodiesByAccount_.find(account);
    if ((mine != bodiesByAddress_.end() && mine->second >= maxBodies_) ||
        (ours != bodiesByAccount_.end() && ours->second >= maxBodies_)) {
        verdict = Verdict::TooMany;
        return nullptr;
    }
    const std::uint64_t want = bytes.value_or(0);
    const auto it = byAccount_.find(account);
    const std::uint64_t others = it != byAccount_.end() ? it->second : 0;
    if (room(nullptr) < signedBytes(want)) {
        verdict = Verdict::NoDisk;
        return nullptr;
    }
    // Subtracting avoids a sum that could wrap, and the first test keeps the difference from going
    // below zero. With 100 left and 80 already held for the account, a body of 30 is refused, as
    // 80 > 70.
    if (want > quotaLeft || others > quotaLeft - want) {
        verdict = Verdict::NoQuota;
        return nullptr;
    }
    verdict = Verdict::Fits;
    reserved_ += want;
    byAccount_[account] += want;
    ++bodiesByAccount_[account];
    ++bodiesByAddress_[peer];
    // Not make_shared: the constructor is private.
    return std::shared_ptr<Hold>(
        new Hold(*this, account, peer, want, quotaLeft, !bytes.has_value()));
}

BodyRoom::Verdict BodyRoom::Hold::arrived(std::uint64_t total, bool onDisk) {
    std::lock_guard lock(room_.mutex_);
    if (grows_ && total > bytes_) {
        const std::uint64_t more = total - bytes_;
        if (room_.byAccount_[account_] + more > quotaLeft_) {
            return Verdict::NoQuota;
        }
        // Bytes in memory still have to find room; bytes on disk took theirs already.
        if (!onDisk && room_.room(nullptr) < signedBytes(more)) {
            return Verdict::NoDisk;
        }
        bytes_ += more;
        room_.reserved_ += more;
        room_.byAccount_[account_] += more;
    }
    // Capped at the hold's own bytes, so it never has more spooled than reserved, which would
    // overstate the room.
    if (onDisk && std::min(total, bytes_) > spooled_) {
        room_.spooled_ += std::min(total, bytes_) - spooled_;
        spooled_ = std::min(total, bytes_);
    }
    // The growth stays booked even on this refusal, until the hold is destroyed.
    if (grows_ && room_.room(nullptr) < 0) {
        return Verdict::NoDisk;
    }
    return Verdict::Fits;
}

std::uint64_t BodyRoom::Hold::bytes() const {
    std::lock_guard lock(room_.mutex_);
    return bytes_;
}

BodyRoom::Hold::~Hold() {
    room_.release(*this);
}

void BodyRoom::release(Hold& hold) {
    std::lock_guard lock(mutex_);
    reserved_ -= hold.bytes_;
    spooled_ -= hold.spooled_;
    // Entries that reach zero are erased, so the maps don't keep every address ever seen. count
    // must have the map's value type, as std::min needs both alike.
    const auto drop = [](auto& map, const auto& key, auto count) {
        const auto it = map.find(key);
        if (it != map.end()) {
            it->second -= std::min(it->second, count);
            if (it->second == 0) {
                map.erase(it);
            }
        }
    };
    drop(byAccount_, hold.account_, hold.bytes_);
    drop(bodiesByAccount_, hold.account_, std::size_t{1});
    drop(bodiesByAddress_, hold.peer_, std::size_t{1});
}
