#include "net/HttpCookies.h"

#include <QNetworkCookieJar>
#include <QUrl>
#include <algorithm>

#include "net/IpLiteral.h"

namespace {

// Qt keeps its public-suffix check for the jar's own use; asking it about a cookie for
// `domain` from a host just under it leaves that check alone to answer.
class SuffixCheck : public QNetworkCookieJar {
  public:
    bool isPublicSuffix(const QString& domain) const {
        QNetworkCookie cookie("x", "1");
        cookie.setDomain(QLatin1Char('.') + domain);
        const QUrl from(QStringLiteral("http://x.") + domain + QLatin1Char('/'));
        return !validateCookie(cookie, from);
    }
};

// A domain no site may claim. A single label ("com", "localhost") is one whether or not the
// list names it: a suffix the list lacks counts as public, which Qt's check leaves out.
bool isPublicSuffix(const QString& domain) {
    if (!domain.contains(QLatin1Char('.'))) {
        return true;
    }
    static const SuffixCheck check;
    return check.isPublicSuffix(domain);
}

// RFC 6265 5.1.3; both in lower case.
bool domainMatches(const QString& host, const QString& domain) {
    return host == domain ||
           (host.endsWith(QLatin1Char('.') + domain) && !domain.isEmpty() && !isIpLiteral(host));
}

// RFC 6265 5.1.4: the same path, or one under it.
bool pathMatches(const QString& requestPath, const QString& cookiePath) {
    if (!requestPath.startsWith(cookiePath)) {
        return false;
    }
    return requestPath.size() == cookiePath.size() || cookiePath.endsWith(QLatin1Char('/')) ||
           requestPath.at(cookiePath.size()) == QLatin1Char('/');
}

// Where a cookie without a path applies: the folder of the request's path.
QString defaultPath(const QByteArray& requestPath) {
    const qsizetype slash = requestPath.lastIndexOf('/');
    if (slash <= 0) {
        return QStringLiteral("/");
    }
    return QString::fromLatin1(requestPath.left(slash));
}

// A control character would reach the Cookie header, or a comparison, as it came; a line
// break would make two cookies of one.
bool hasControl(const QByteArray& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = uchar(c);
        return (u < 0x20 && u != '\t') || u == 0x7f;
    });
}

// The value without its over-long attributes, so an earlier one of the same kind counts.
QByteArray withoutLongAttributes(const QByteArray& headerValue) {
    QList<QByteArray> parts = headerValue.split(';');
    const auto tooLong = [](const QByteArray& attribute) {
        const qsizetype equals = attribute.indexOf('=');
        return equals >= 0 &&
               attribute.mid(equals + 1).trimmed().size() > HttpCookies::kMaxAttributeBytes;
    };
    parts.erase(std::remove_if(parts.begin() + 1, parts.end(), tooLong), parts.end());
    return parts.join(';');
}

bool expired(const QNetworkCookie& cookie, const QDateTime& now) {
    return !cookie.isSessionCookie() && cookie.expirationDate() <= now;
}

}  // namespace

HttpCookies::HttpCookies(Clock clock) : clock_(std::move(clock)) {}

QDateTime HttpCookies::now() const {
    return clock_ ? clock_() : QDateTime::currentDateTimeUtc();
}

void HttpCookies::dropExpired(const QDateTime& now) const {
    cookies_.removeIf([&](const Stored& stored) { return expired(stored.cookie, now); });
}

void HttpCookies::store(const QByteArray& headerValue, const QByteArray& host,
                        const QByteArray& path) {
    if (hasControl(headerValue)) {
        return;
    }
    const QList<QNetworkCookie> parsed =
        QNetworkCookie::parseCookies(withoutLongAttributes(headerValue));
    if (parsed.size() != 1 ||
        parsed.front().name().size() + parsed.front().value().size() > kMaxCookieBytes) {
        return;
    }
    const QString hostText = QString::fromLatin1(host).toLower();
    Stored stored{parsed.front()};
    QNetworkCookie& cookie = stored.cookie;
    QString domain = cookie.domain();
    if (domain.startsWith(QLatin1Char('.'))) {
        domain.remove(0, 1);
    }
    if (domain.isEmpty() || (domain == hostText && isPublicSuffix(domain))) {
        stored.hostOnly = true;
        domain = hostText;
    } else if (isPublicSuffix(domain) || !domainMatches(hostText, domain)) {
        return;
    }
    cookie.setDomain(domain);
    if (!cookie.path().startsWith(QLatin1Char('/'))) {
        cookie.setPath(defaultPath(path));
    }
    const QDateTime at = now();
    std::lock_guard lock(mutex_);
    dropExpired(at);
    cookies_.removeIf([&](const Stored& old) { return old.cookie.hasSameIdentifier(cookie); });
    // An expiry in the past is how a server deletes a cookie.
    if (expired(cookie, at)) {
        return;
    }
    cookies_.append(std::move(stored));
    if (cookies_.size() > kMaxCookies) {
        cookies_.removeFirst();
    }
}

QByteArray HttpCookies::headerFor(const QByteArray& host, const QByteArray& path) const {
    const QString hostText = QString::fromLatin1(host).toLower();
    const QString pathText = QString::fromLatin1(path);
    const QDateTime at = now();
    std::lock_guard lock(mutex_);
    dropExpired(at);
    QByteArray header;
    for (const Stored& stored : cookies_) {
        const QNetworkCookie& cookie = stored.cookie;
        const bool hostApplies = stored.hostOnly ? hostText == cookie.domain()
                                                 : domainMatches(hostText, cookie.domain());
        if (cookie.isSecure() || !hostApplies || !pathMatches(pathText, cookie.path())) {
            continue;
        }
        if (!header.isEmpty()) {
            header += "; ";
        }
        header += cookie.name() + '=' + cookie.value();
    }
    return header;
}

int HttpCookies::count() const {
    const QDateTime at = now();
    std::lock_guard lock(mutex_);
    dropExpired(at);
    return int(cookies_.size());
}
