#include "service/HttpCookies.h"

#include <QDateTime>
#include <QHostAddress>
#include <QStringList>

namespace {

bool isIpAddress(const QString& host) {
    const QString bare = host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))
                             ? host.mid(1).chopped(1)
                             : host;
    return !QHostAddress(bare).isNull();
}

// A domain no site may claim, recognisable without a list of suffixes: a single label
// ("com", "localhost") or a generic second level under a two-letter country ("com.br").
bool isPublicSuffix(const QString& domain) {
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
    return host == domain ||
           (host.endsWith(QLatin1Char('.') + domain) && !domain.isEmpty() && !isIpAddress(host));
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

// A control character in a name or value would reach the Cookie header as it came.
bool hasControl(const QByteArray& bytes) {
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\t') || u == 0x7f) {
            return true;
        }
    }
    return false;
}

}  // namespace

void HttpCookies::store(const QByteArray& headerValue, const QByteArray& host,
                        const QByteArray& path) {
    const QString hostText = QString::fromLatin1(host).toLower();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (QNetworkCookie cookie : QNetworkCookie::parseCookies(headerValue)) {
        if (cookie.name().isEmpty() ||
            cookie.name().size() + cookie.value().size() > kMaxCookieBytes ||
            hasControl(cookie.name()) || hasControl(cookie.value())) {
            continue;
        }
        Stored stored;
        QString domain = cookie.domain().toLower();
        if (domain.startsWith(QLatin1Char('.'))) {
            domain.remove(0, 1);
        }
        if (domain.isEmpty() || (domain == hostText && isPublicSuffix(domain))) {
            stored.hostOnly = true;
            domain = hostText;
        } else if (isPublicSuffix(domain) || !domainMatches(hostText, domain)) {
            continue;
        }
        cookie.setDomain(domain);
        if (!cookie.path().startsWith(QLatin1Char('/'))) {
            cookie.setPath(defaultPath(path));
        }
        stored.cookie = cookie;
        cookies_.removeIf([&](const Stored& old) { return old.cookie.hasSameIdentifier(cookie); });
        // An expiry in the past is how a server deletes a cookie.
        if (!cookie.isSessionCookie() && cookie.expirationDate() <= now) {
            continue;
        }
        cookies_.append(stored);
        if (cookies_.size() > kMaxCookies) {
            cookies_.removeFirst();
        }
    }
}

QByteArray HttpCookies::headerFor(const QByteArray& host, const QByteArray& path) const {
    const QString hostText = QString::fromLatin1(host).toLower();
    const QString pathText = QString::fromLatin1(path);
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
