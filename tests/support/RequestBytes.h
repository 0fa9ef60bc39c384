#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

// The request target of a recorded request: what stands between the method and the
// protocol on its first line (it may hold blanks).
inline QByteArray requestTarget(const QByteArray& request) {
    const QByteArray line = request.left(request.indexOf("\r\n"));
    const qsizetype first = line.indexOf(' ');
    const qsizetype last = line.lastIndexOf(" HTTP/");
    return first < 0 || last <= first ? QByteArray() : line.mid(first + 1, last - first - 1);
}

// The body of a recorded request: what follows the empty line.
inline QByteArray requestBody(const QByteArray& request) {
    const qsizetype end = request.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : request.mid(end + 4);
}

// The Content-Length of a request head, 0 when it has none.
inline qsizetype contentLength(const QByteArray& head) {
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length") {
            return line.mid(colon + 1).trimmed().toLongLong();
        }
    }
    return 0;
}

// A recorded request with its multipart boundary, which holds the time it was made, replaced
// by a fixed text, so that two runs' requests compare equal.
inline QByteArray withoutBoundary(const QByteArray& request) {
    static const QRegularExpression boundary(QStringLiteral("-{8}[0-9]{15}"));
    return QString::fromLatin1(request)
        .replace(boundary, QStringLiteral("--------BOUNDARY"))
        .toLatin1();
}
