/*
 * Turns an address text into host, port and target, and formats request heads by plain byte
 * concatenation. parseAddress does the checking and fills an HttpTarget; requestHead copies that
 * target and hostHeader in unchanged, so it relies on parseAddress having refused line breaks.
 */
#include "net/HttpWire.h"

#include "common/Win1252.h"
#include "core/Failure.h"

namespace {

Failure badAddress() {
    return Failure(QStringLiteral("Endereço de requisição inválido."));
}

}  // namespace

QByteArray HttpTarget::path() const {
    const qsizetype query = target.indexOf('?');
    return query < 0 ? target : target.left(query);
}

HttpTarget parseAddress(const QString& address) {
    QString text = address;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QByteArray bytes = toWin1252(text);
    const qsizetype hash = bytes.indexOf('#');
    // The cut comes before the line-break check, so a CR or LF after "#" is dropped with the
    // fragment instead of refused.
    if (hash >= 0) {
        bytes.truncate(hash);
    }
    static const QByteArray scheme("http://");
    if (!bytes.left(scheme.size()).toLower().startsWith(scheme)) {
        throw badAddress();
    }
    // A CR or LF would end the request line early and let a value write header lines.
    if (bytes.contains('\r') || bytes.contains('\n') || bytes.contains('\0')) {
        throw badAddress();
    }
    const qsizetype slash = bytes.indexOf('/', scheme.size());
    const QByteArray authority = bytes.mid(scheme.size(), slash < 0 ? -1 : slash - scheme.size());

    HttpTarget result;
    result.target = slash < 0 ? QByteArray("/") : bytes.mid(slash);
    // An IPv6 literal is written in brackets, its own colons inside them.
    qsizetype colon = authority.lastIndexOf(':');
    if (authority.startsWith('[')) {
        // A missing "]" makes indexOf -1 and after 0, which is refused. "[::1]:81" gives after 5,
        // the port's colon; "[::1]" ends there, so the port stays 80.
        const qsizetype after = authority.indexOf(']') + 1;
        if (after == 0 || (after < authority.size() && authority.at(after) != ':')) {
            throw badAddress();
        }
        colon = after < authority.size() ? after : -1;
    }
    if (colon >= 0) {
        bool ok = false;
        // toUInt fails on empty text, so "host:" is refused. The range is checked on the wide
        // value, because narrowing 65537 to quint16 first would turn it into 1.
        const uint port = authority.mid(colon + 1).toUInt(&ok);
        if (!ok || port == 0 || port > 65535) {
            throw badAddress();
        }
        result.port = static_cast<quint16>(port);
        result.host = authority.left(colon);
    } else {
        result.host = authority;
    }
    if (result.host.isEmpty() || result.host.contains(' ')) {
        throw badAddress();
    }
    result.hostHeader = result.host;
    if (result.port != 80) {
        result.hostHeader += ':' + QByteArray::number(result.port);
    }
    return result;
}

// contentLength has to equal the bytes sent after the head, and boundary the one used inside the
// body.
QByteArray postHeaders(const QByteArray& boundary, quint64 contentLength) {
    return "Connection: keep-alive\r\n"
           "Content-Type: multipart/form-data; boundary=" +
           boundary + "\r\nContent-Length: " + QByteArray::number(contentLength) + "\r\n";
}

QByteArray requestHead(const char* method, const HttpTarget& target, const char* version,
                       const QByteArray& bodyHeaders, const QByteArray& cookie) {
    QByteArray head;
    head += method;
    head += ' ' + target.target + " HTTP/" + version + "\r\n";
    head += bodyHeaders;
    head += "Host: " + target.hostHeader + "\r\n";
    head += "Accept: text/html, */*\r\n";
    head += "Accept-Encoding: identity\r\n";
    head += "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n";
    if (!cookie.isEmpty()) {
        head += "Cookie: " + cookie + "\r\n";
    }
    head += "\r\n";
    return head;
}
