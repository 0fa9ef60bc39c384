#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// One cookie as a Set-Cookie header value states it, read the way RFC 6265 (5.2) tells a
// client to: the first "name=value" is the cookie, the attributes after it are matched
// without case, the last valid one of each kind counts and unknown ones are skipped.
struct SetCookie {
    QByteArray name;
    QByteArray value;
    QString domain;  // the Domain attribute in lower case, its leading dot removed; empty: none
    QString path;    // the last Path attribute as given; empty: none
    // Seconds since the epoch, UTC, from Max-Age if there is one, else from Expires; none: the
    // cookie lasts as long as the run.
    std::optional<qint64> expiry;
    bool secure = false;
    bool httpOnly = false;
};

// Longest attribute value read; a longer one is skipped, as browsers do.
inline constexpr qsizetype kMaxCookieAttributeBytes = 1024;

// None when the value holds no cookie: no "=" before the first ";", an empty name, or a
// control character anywhere. `now` (seconds since the epoch) is where Max-Age counts from.
std::optional<SetCookie> parseSetCookie(QByteArrayView headerValue, qint64 now);
