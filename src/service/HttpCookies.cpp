#include "service/HttpCookies.h"

#include <QDateTime>

namespace {

QString bareDomain(const QString& domain) {
    return domain.startsWith(QLatin1Char('.')) ? domain.mid(1) : domain;
}

bool domainMatches(const QString& host, const QString& domain) {
    const QString d = bareDomain(domain);
    if (d.isEmpty()) {
        return false;
    }
    return host.compare(d, Qt::CaseInsensitive) == 0 ||
           host.endsWith(QLatin1Char('.') + d, Qt::CaseInsensitive);
}

// Where a cookie without a path applies: the folder of the request's path.
QString defaultPath(const QByteArray& requestPath) {
    const qsizetype slash = requestPath.lastIndexOf('/');
    if (slash <= 0) {
        return QStringLiteral("/");
    }
    return QString::fromLatin1(requestPath.left(slash));
}

}  // namespace

void HttpCookies::store(const QByteArray& headerValue, const QByteArray& host,
                        const QByteArray& path) {
    const QString hostText = QString::fromLatin1(host);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (QNetworkCookie cookie : QNetworkCookie::parseCookies(headerValue)) {
        if (cookie.domain().isEmpty()) {
            cookie.setDomain(hostText);
        } else if (!domainMatches(hostText, cookie.domain())) {
            continue;
        }
        if (cookie.path().isEmpty()) {
            cookie.setPath(defaultPath(path));
        }
        cookies_.removeIf([&](const QNetworkCookie& old) { return old.hasSameIdentifier(cookie); });
        // An expiry in the past is how a server deletes a cookie.
        if (!cookie.isSessionCookie() && cookie.expirationDate() <= now) {
            continue;
        }
        cookies_.append(cookie);
    }
}

QByteArray HttpCookies::headerFor(const QByteArray& host, const QByteArray& path) const {
    const QString hostText = QString::fromLatin1(host);
    const QString pathText = QString::fromLatin1(path);
    QByteArray header;
    for (const QNetworkCookie& cookie : cookies_) {
        if (cookie.isSecure() || !domainMatches(hostText, cookie.domain()) ||
            !pathText.startsWith(cookie.path())) {
            continue;
        }
        if (!header.isEmpty()) {
            header += "; ";
        }
        header += cookie.name() + '=' + cookie.value();
    }
    return header;
}
