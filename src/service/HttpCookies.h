#pragma once

#include <QByteArray>
#include <QList>

#include "service/SetCookie.h"

// The client's cookies, kept in memory for the run and never written to disk. They follow
// RFC 6265: a cookie without a domain goes back to its host alone, one with a domain to that
// domain and the hosts under it (never for an IP address, never for a domain that is
// recognisably a public suffix), a path covers itself and what lies under it on "/"
// boundaries. The jar is bounded as browsers bound theirs: a cookie over kMaxCookieBytes is
// dropped, and past kMaxCookies the oldest goes.
class HttpCookies {
  public:
    static constexpr int kMaxCookies = 50;
    static constexpr int kMaxCookieBytes = 4096;  // name and value together

    // One Set-Cookie or Set-Cookie2 value of a reply from `host` to a request for `path`.
    void store(const QByteArray& headerValue, const QByteArray& host, const QByteArray& path);

    // The Cookie header's value for a request: every stored cookie, not secure, that applies
    // to the host and path, "name=value" joined by "; ". Empty when none applies.
    QByteArray headerFor(const QByteArray& host, const QByteArray& path) const;

    int count() const { return int(cookies_.size()); }

  private:
    struct Stored {
        SetCookie cookie;  // its domain bare and in lower case, its path absolute
        bool hostOnly = false;
    };
    QList<Stored> cookies_;
};
