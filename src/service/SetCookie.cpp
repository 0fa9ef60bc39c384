/*
 * Turns a Set-Cookie header value into a SetCookie, cutting and trimming views of the header and
 * copying only what a field keeps. parseSetCookie first turns down control characters, then splits
 * the part before the first ";" into name and value, then walks the attributes in order. An
 * unusable attribute is skipped and the cookie kept, while an unusable pair gives no cookie.
 * Max-Age and Expires are held apart until the end, because which of them wins does not depend on
 * their order.
 */
#include "service/SetCookie.h"

#include <limits>

#include "service/CookieDate.h"

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

QByteArrayView trimmed(QByteArrayView text) {
    while (!text.isEmpty() && isSpace(text.front())) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && isSpace(text.back())) {
        text.chop(1);
    }
    return text;
}

// A control character would reach the Cookie header, or a comparison, as it came.
bool hasControl(QByteArrayView text) {
    for (const char c : text) {
        // Plain char may be signed: without the cast a byte such as 0xc3 would be negative and
        // pass for a control character.
        const auto u = uchar(c);
        if ((u < 0x20 && u != '\t') || u == 0x7f) {
            return true;
        }
    }
    return false;
}

bool sameIgnoringCase(QByteArrayView text, QByteArrayView lowerName) {
    return text.compare(lowerName, Qt::CaseInsensitive) == 0;
}

// Max-Age: a whole number of seconds, optionally negative; zero or less means already
// expired. None when the value is no such number.
std::optional<qint64> maxAgeExpiry(QByteArrayView value, qint64 now) {
    const bool negative = value.startsWith('-');
    const QByteArrayView digits = negative ? value.sliced(1) : value;
    if (digits.isEmpty()) {
        return std::nullopt;
    }
    // Past a century the figure only needs to stay far from overflowing.
    constexpr qint64 kLongest = qint64(1) << 40;
    qint64 seconds = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // Capped at every digit, so the sum stays below 11 * 2^40, while the loop reads on and
        // still turns down a late non-digit, as in "99999999999999x".
        seconds = std::min(kLongest, seconds * 10 + (c - '0'));
    }
    if (negative || seconds == 0) {
        // The lowest value there is: no later comparison with a clock can find the cookie still
        // valid.
        return std::numeric_limits<qint64>::min();
    }
    return now + seconds;
}

}  // namespace

std::optional<SetCookie> parseSetCookie(QByteArrayView headerValue, qint64 now) {
    if (hasControl(headerValue)) {
        return std::nullopt;
    }
    const qsizetype semicolon = headerValue.indexOf(';');
    const QByteArrayView pair = semicolon < 0 ? headerValue : headerValue.first(semicolon);
    // Only the first "=" splits: "a=b=c" is the name "a" with the value "b=c".
    const qsizetype equals = pair.indexOf('=');
    if (equals < 0) {
        return std::nullopt;
    }
    SetCookie cookie;
    cookie.name = trimmed(pair.first(equals)).toByteArray();
    cookie.value = trimmed(pair.sliced(equals + 1)).toByteArray();
    if (cookie.name.isEmpty()) {
        return std::nullopt;
    }
    std::optional<qint64> maxAge;
    std::optional<qint64> expires;
    qsizetype at = semicolon < 0 ? headerValue.size() : semicolon + 1;
    while (at < headerValue.size()) {
        qsizetype end = headerValue.indexOf(';', at);
        if (end < 0) {
            end = headerValue.size();
        }
        const QByteArrayView attribute = headerValue.sliced(at, end - at);
        // Lands one past the size when no ";" is left; the loop test then stops before anything is
        // sliced.
        at = end + 1;
        const qsizetype attributeEquals = attribute.indexOf('=');
        const QByteArrayView name =
            trimmed(attributeEquals < 0 ? attribute : attribute.first(attributeEquals));
        const QByteArrayView value =
            attributeEquals < 0 ? QByteArrayView() : trimmed(attribute.sliced(attributeEquals + 1));
        if (value.size() > kMaxCookieAttributeBytes) {
            continue;
        }
        if (sameIgnoringCase(name, "expires")) {
            if (const std::optional<qint64> date = parseCookieDate(value)) {
                expires = date;
            }
        } else if (sameIgnoringCase(name, "max-age")) {
            if (const std::optional<qint64> expiry = maxAgeExpiry(value, now)) {
                maxAge = expiry;
            }
        } else if (sameIgnoringCase(name, "domain")) {
            // An empty Domain leaves an earlier one standing, while an empty Path below clears it.
            if (!value.isEmpty()) {
                const QByteArrayView bare = value.startsWith('.') ? value.sliced(1) : value;
                cookie.domain = QString::fromLatin1(bare).toLower();
            }
        } else if (sameIgnoringCase(name, "path")) {
            cookie.path = QString::fromLatin1(value);
        } else if (sameIgnoringCase(name, "secure")) {
            cookie.secure = true;
        } else if (sameIgnoringCase(name, "httponly")) {
            cookie.httpOnly = true;
        }
    }
    cookie.expiry = maxAge ? maxAge : expires;
    return cookie;
}
