#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkCookie>

// The client's cookies, kept in memory for the run and never written to disk.
class HttpCookies {
  public:
    // One Set-Cookie or Set-Cookie2 value of a reply from `host` to a request for `path`.
    // A cookie without a domain belongs to the reply's host; one naming a domain the host
    // isn't part of is dropped, so no site can plant cookies for another.
    void store(const QByteArray& headerValue, const QByteArray& host, const QByteArray& path);

    // The Cookie header's value for a request: every stored cookie, not secure, whose domain
    // matches the host and whose path begins the request's path, "name=value" joined by "; ".
    // Empty when none applies.
    QByteArray headerFor(const QByteArray& host, const QByteArray& path) const;

    int count() const { return int(cookies_.size()); }

  private:
    QList<QNetworkCookie> cookies_;
};
