/*
 * Decides from notices and a given clock which files go and when. Notices move a followed name
 * between waiting_ and gone_, so it is never in both; take() hands out what is due and keeps the
 * sent entries in taken_. The caller then reports the try with answered() or unreachable().
 * putBack() belongs before answered(), which clears taken_ and with it the times the files waited
 * with.
 */
#include "session/PushPolicy.h"

#include <algorithm>

// Returns the current wait and doubles the stored one: 1000, 2000, 4000, 8000, 16000, then 30000
// from there on, as 32000 is capped.
int Backoff::next() {
    const int wait = nextMs_;
    nextMs_ = std::min(nextMs_ * 2, kLastMs);
    return wait;
}

int PushPolicy::follow(const QStringList& files) {
    const qsizetype kept = std::min<qsizetype>(files.size(), kMaxFiles);
    followed_ = QSet<QString>(files.begin(), files.begin() + kept);
    return int(files.size() - kept);
}

void PushPolicy::made(const QString& file, qint64 now) {
    if (!followed_.contains(file)) {
        // Only new names use up this allowance. removed() leaves a name in followed_, so a file
        // deleted and made again many times counts once.
        if (made_ >= kMaxFiles) {
            return;
        }
        followed_.insert(file);
        ++made_;
    }
    written(file, now);
}

void PushPolicy::written(const QString& file, qint64 now) {
    if (!followed_.contains(file)) {
        return;
    }
    gone_.remove(file);
    // A new write takes back an earlier close: the file must be closed again before it can go.
    waiting_.insert(file, {now, false});
}

void PushPolicy::closed(const QString& file, qint64 now) {
    if (!followed_.contains(file)) {
        return;
    }
    gone_.remove(file);
    waiting_.insert(file, {now, true});
    gatherFrom(now);
}

void PushPolicy::removed(const QString& file, qint64 now) {
    if (!followed_.contains(file)) {
        return;
    }
    waiting_.remove(file);
    gone_.insert(file);
    gatherFrom(now);
}

// A gathering, once open, ends when it was set to: a steady stream of notices never delays
// what was ready first.
void PushPolicy::gatherFrom(qint64 now) {
    // -1 means no gathering is open. A close at 100 sets the end to 110, and another at 107 leaves
    // it there.
    if (gatherAt_ < 0) {
        gatherAt_ = now + kGatherMs;
    }
}

bool PushPolicy::ready(const Waiting& file, qint64 now) const {
    return file.closed && now >= file.changedAt + settleMs_;
}

PushPolicy::Due PushPolicy::take(qint64 now) {
    Due due;
    if (gatherAt_ >= 0 && now < gatherAt_) {
        return due;
    }
    gatherAt_ = -1;
    due.deleted = QStringList(gone_.begin(), gone_.end());
    gone_.clear();
    // Deletions were handed out above even during the back-off; only sending waits for retryAt_.
    if (retryAt_ < 0 || now >= retryAt_) {
        taken_.clear();
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            if (ready(it.value(), now)) {
                due.send << it.key();
                taken_.insert(it.key(), it.value());
                it = waiting_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // QHash and QSet iterate in no fixed order, so the promised name order comes from sorting.
    due.send.sort();
    due.deleted.sort();
    return due;
}

qint64 PushPolicy::nextAt() const {
    qint64 at = -1;
    const auto sooner = [&at](qint64 time) {
        if (at < 0 || time < at) {
            at = time;
        }
    };
    for (const Waiting& file : waiting_) {
        if (file.closed) {
            // The latest of the three times holds the file back, and an unset one (-1) loses the
            // comparison. A file still being written is passed over, since only another notice can
            // make it ready.
            sooner(std::max({file.changedAt + settleMs_, gatherAt_, retryAt_}));
        }
    }
    if (!gone_.isEmpty()) {
        // Without an open gathering the time is 0, due at once, because -1 would read as nothing
        // due.
        sooner(std::max<qint64>(gatherAt_, 0));
    }
    return at;
}

void PushPolicy::answered() {
    retryAt_ = -1;
    backoff_.reset();
    taken_.clear();
}

int PushPolicy::unreachable(qint64 now) {
    const int wait = backoff_.next();
    retryAt_ = now + wait;
    return wait;
}

void PushPolicy::putBack(const QStringList& files, qint64 now) {
    for (const QString& file : files) {
        const auto taken = taken_.constFind(file);
        // A newer notice wins over the entry taken. A name no longer in taken_ waits as closed at
        // `now`.
        if (!waiting_.contains(file) && !gone_.contains(file)) {
            waiting_.insert(file, taken != taken_.cend() ? *taken : Waiting{now, true});
        }
    }
}

qint64 PushPolicy::changedAt(const QString& file) const {
    const auto it = waiting_.constFind(file);
    return it == waiting_.cend() ? -1 : it->changedAt;
}
