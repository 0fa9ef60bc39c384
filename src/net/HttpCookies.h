#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QNetworkCookie>
#include <QString>
#include <functional>
#include <mutex>

// The client's cookies, kept in memory for the run and never written to disk, shared by every
// connection of one session (safe to use from several threads). Set-Cookie values are read
// by QNetworkCookie and domains checked against Qt's public-suffix list; which cookies go
// back follows RFC 6265: a cookie without a domain goes back to its host alone, one with a
// domain to that domain and the hosts under it (never for an IP address), a path covers
// itself and what lies under it on "/" boundaries, and a cookie whose expiry has passed is
// neither kept nor sent. The jar is bounded as browsers bound theirs: a cookie over
// kMaxCookieBytes is dropped, and past kMaxCookies the oldest goes.
class HttpCookies {
  public:
    static constexpr int kMaxCookies = 50;
    static constexpr int kMaxCookieBytes = 4096;  // name and value together
    // Longest attribute value read; a longer one is skipped, as browsers do.
    static constexpr qsizetype kMaxAttributeBytes = 1024;

    using Clock = std::function<QDateTime()>;

    // `clock` tells the time expiries are compared with; the system's UTC clock by default.
    explicit HttpCookies(Clock clock = {});

    // One Set-Cookie or Set-Cookie2 value of a reply from `host` to a request for `path`.
    void store(const QByteArray& headerValue, const QByteArray& host, const QByteArray& path);

    // The Cookie header's value for a request: every stored cookie, not secure, that applies
    // to the host and path, "name=value" joined by "; ". Empty when none applies.
    QByteArray headerFor(const QByteArray& host, const QByteArray& path) const;

    // Cookies held and not expired.
    int count() const;

  private:
    struct Stored {
        QNetworkCookie cookie;  // its domain bare and in lower case, its path absolute
        bool hostOnly = false;
    };
    QDateTime now() const;
    void dropExpired(const QDateTime& now) const;

    Clock clock_;
    mutable std::mutex mutex_;
    mutable QList<Stored> cookies_;
};
