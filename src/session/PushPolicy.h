#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// The service's back-off: how long to wait before the next try after a failure to reach it,
// from kFirstMs doubling to kLastMs; an answer starts it over.
class Backoff {
  public:
    static constexpr int kFirstMs = 1000;
    static constexpr int kLastMs = 30000;

    // The wait after one more failure.
    int next();
    void reset() { nextMs_ = kFirstMs; }

  private:
    int nextMs_ = kFirstMs;
};

// When the watch sends what, on a clock given to every call (milliseconds, never going back):
// no timers, no disk, no service, so that every rule runs in a table.
//
// A followed file waits once a writer changed it, and is ready when its writer is done with
// it (closed) and it has not changed for `settleMs` since (0 where the system says when a
// writer closes a file). Ready files go together: the first ready file opens a gathering of
// kGatherMs, and what is ready when it ends goes at once; later notices never push it back.
// A file that left the folder is reported after the same gathering, unless it came back.
// While the service can't be reached, nothing goes until the back-off's time.
//
// The files followed are those the folder held at the start, at most kMaxFiles of them, and
// every file made in the folder since (at most kMaxFiles more).
class PushPolicy {
  public:
    static constexpr int kGatherMs = 10;
    static constexpr int kMaxFiles = 20000;

    explicit PushPolicy(int settleMs) : settleMs_(settleMs) {}

    // The files the folder holds at the start, in the order they are followed; how many were
    // left out past kMaxFiles.
    int follow(const QStringList& files);
    bool follows(const QString& file) const { return followed_.contains(file); }

    // What the folder's notices say about a file, at `now`. A file not followed is ignored,
    // unless it is `made` (a new name in the folder).
    void made(const QString& file, qint64 now);
    void written(const QString& file, qint64 now);
    void closed(const QString& file, qint64 now);
    void removed(const QString& file, qint64 now);

    struct Due {
        QStringList send;     // in name order
        QStringList deleted;  // in name order
        bool isEmpty() const { return send.isEmpty() && deleted.isEmpty(); }
    };
    // What is due at `now`; it no longer waits. The files sent come back with putBack() if
    // they did not go.
    Due take(qint64 now);
    // When something is due next; -1: nothing waits for time.
    qint64 nextAt() const;

    // How a try to send ended: the service answered, or could not be reached (the files
    // taken wait again, with putBack()). unreachable() gives the wait before the next try.
    void answered();
    int unreachable(qint64 now);
    bool reachable() const { return retryAt_ < 0; }
    // Files taken that did not go: they wait again as they were, unless changed meanwhile.
    void putBack(const QStringList& files, qint64 now);

    // When a waiting file changed last, -1 when it does not wait.
    qint64 changedAt(const QString& file) const;
    bool waits(const QString& file) const { return waiting_.contains(file); }

  private:
    struct Waiting {
        qint64 changedAt = 0;  // its last change
        bool closed = false;   // its writer is done with it
    };
    bool ready(const Waiting& file, qint64 now) const;
    void gatherFrom(qint64 now);

    int settleMs_;
    QSet<QString> followed_;
    int made_ = 0;  // files followed since the start
    QHash<QString, Waiting> waiting_;
    QHash<QString, Waiting> taken_;  // by the last take(), as they waited
    QSet<QString> gone_;
    qint64 gatherAt_ = -1;  // when the open gathering ends
    qint64 retryAt_ = -1;   // while the service is away: the next try
    Backoff backoff_;
};
