#pragma once

#include <QByteArray>
#include <QString>

// The request as it goes on the wire, built by hand so the order and form of every byte is
// ours: nothing is percent-encoded, headers come in a fixed order.
struct HttpTarget {
    QByteArray host;          // as written in the address, without the port
    quint16 port = 80;        // 80 unless the address names another
    QByteArray target;        // from the first "/" after the host up to the first "#"
    QByteArray hostHeader;    // host, plus ":port" when the port isn't 80
    QByteArray path() const;  // the target without its query
};

// Backslashes become slashes, the address goes to Windows-1252 bytes and is cut at its first
// "#". Throws Failure (without the address, which carries the password) when it isn't an
// http:// address with a host, or when it holds a line break or NUL that would let a value
// forge header lines.
HttpTarget parseAddress(const QString& address);

// The request head up to and including the empty line. `bodyHeaders` are the POST's headers
// that come before Host (already formatted, each ending in CR LF); `cookie` is the Cookie
// header's value, left out when empty.
QByteArray requestHead(const char* method, const HttpTarget& target, const char* version,
                       const QByteArray& bodyHeaders, const QByteArray& cookie);

// The POST's headers that precede Host.
QByteArray postHeaders(const QByteArray& boundary, quint64 contentLength);
