/*
 * Keeps the cookies that replies set and builds the Cookie header for later requests. store
 * settles each cookie's domain and path before saving it, and headerFor relies on those settled
 * values when it matches a request. Both share one list, ordered from the oldest stored to the
 * newest, which decides what is evicted and the order cookies are sent in.
 */
#include "service/HttpCookies.h"

#include <QDateTime>
#include <QStringList>

#include "service/IpLiteral.h"

namespace {

// A domain no site may claim, recognisable without a list of suffixes: a single label
// ("com", "localhost") or a generic second level under a two-letter country ("com.br").
bool isPublicSuffix(const QString& domain) {
    // An empty domain splits into one empty label and so counts as a suffix too.
    const QStringList labels = domain.split(QLatin1Char('.'));
    if (labels.size() == 1) {
        return true;
    }
    static const QStringList kGeneric = {
        QStringLiteral("com"), QStringLiteral("net"), QStringLiteral("org"), QStringLiteral("gov"),
        QStringLiteral("edu"), QStringLiteral("co"),  QStringLiteral("ac"),  QStringLiteral("mil")};
    return labels.size() == 2 && labels.at(1).size() == 2 && kGeneric.contains(labels.at(0));
}

// RFC 6265 5.1.3; both in lower case.
bool domainMatches(const QString& host, const QString& domain) {
    // The added dot keeps "badexample.com" from matching "example.com". An IP address matches only
    // itself.
    return host == domain ||
           (host.endsWith(QLatin1Char('.') + domain) && !domain.isEmpty() && !isIpLiteral(host));
}

// RFC 6265 5.1.4: the same path, or one under it.
bool pathMatches(const QString& requestPath, const QString& cookiePath) {
    if (!requestPath.startsWith(cookiePath)) {
        return false;
    }
    // "/docs" covers "/docs/a" but not "/docsearch". The at() stays in range because the request
    // path starts with the cookie's path and, by this point, is longer.
    return requestPath.size() == cookiePath.size() || cookiePath.endsWith(QLatin1Char('/')) ||
           requestPath.at(cookiePath.size()) == QLatin1Char('/');
}

// Where a cookie without a path applies: the folder of the request's path.
QString defaultPath(const QByteArray& requestPath) {
    const qsizetype slash = requestPath.lastIndexOf('/');
    // "/a/b" gives "/a", while "/a" or a path with no slash gives "/".
    if (slash <= 0) {
        return QStringLiteral("/");
    }
    return QString::fromLatin1(requestPath.left(slash));
}

}  // namespace

void HttpCookies::store(const QByteArray& headerValue, const QByteArray& host,
                        const QByteArray& path) {
    const QString hostText = QString::fromLatin1(host).toLower();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    std::optional<SetCookie> parsed = parseSetCookie(headerValue, now);
    if (!parsed || parsed->name.size() + parsed->value.size() > kMaxCookieBytes) {
        return;
    }
    SetCookie& cookie = *parsed;
    Stored stored;
    QString domain = cookie.domain;
    // A host that is itself a suffix, such as "localhost", may name itself as domain, but the
    // cookie then stays with that host alone.
    if (domain.isEmpty() || (domain == hostText && isPublicSuffix(domain))) {
        stored.hostOnly = true;
        domain = hostText;
    } else if (isPublicSuffix(domain) || !domainMatches(hostText, domain)) {
        return;
    }
    cookie.domain = domain;
    if (!cookie.path.startsWith(QLatin1Char('/'))) {
        cookie.path = defaultPath(path);
    }
    // The old cookie has to go before the expiry check, or an expired replacement would return
    // early and leave it in place. A renewed cookie is appended again, so it counts as the newest.
    cookies_.removeIf([&](const Stored& old) {
        return old.cookie.name == cookie.name && old.cookie.domain == cookie.domain &&
               old.cookie.path == cookie.path;
    });
    // An expiry in the past is how a server deletes a cookie.
    if (cookie.expiry && *cookie.expiry <= now) {
        return;
    }
    stored.cookie = std::move(cookie);
    cookies_.append(std::move(stored));
    // Each call adds at most one cookie, so removing one is enough to restore the limit.
    if (cookies_.size() > kMaxCookies) {
        cookies_.removeFirst();
    }
}

QByteArray HttpCookies::headerFor(const QByteArray& host, const QByteArray& path) const {
    const QString hostText = QString::fromLatin1(host).toLower();
    const QString pathText = QString::fromLatin1(path);
    QByteArray header;
    for (const Stored& stored : cookies_) {
        const SetCookie& cookie = stored.cookie;
        const bool hostApplies =
            stored.hostOnly ? hostText == cookie.domain : domainMatches(hostText, cookie.domain);
        if (cookie.secure || !hostApplies || !pathMatches(pathText, cookie.path)) {
            continue;
        }
        if (!header.isEmpty()) {
            header += "; ";
        }
        header += cookie.name + '=' + cookie.value;
    }
    return header;
}
