/*
 * Builds HTTP requests as plain bytes, sends them over a blocking socket and splits what comes
 * back into status, headers and body. The field builders make a multipart body, which
 * postRequest() wraps when given the same boundary; tests can alter or join the bytes before
 * sending. RawConnection keeps received bytes in one buffer, and read() takes one reply at a time
 * from it. Failures are not thrown: they show as status 0 or as connected() being false.
 */
#pragma once

// A raw HTTP client over a real socket, and the requests the program sends, for the server's
// own tests.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QTcpSocket>
#include <QTest>

struct RawReply {
    int status = 0;
    QByteArray statusLine;
    QMap<QByteArray, QByteArray> headers;  // names lower-cased
    QByteArray body;
};

// One connection; sends raw bytes and reads replies framed by Content-Length (or by close).
// `from` picks another loopback source address, so one test can be many clients.
class RawConnection {
  public:
    // The source address has to be bound before connecting. A failed connection is not reported
    // here, so callers ask connected().
    explicit RawConnection(quint16 port, const QHostAddress& from = {}) {
        if (!from.isNull()) {
            socket_.bind(from);
        }
        socket_.connectToHost(QStringLiteral("127.0.0.1"), port);
        socket_.waitForConnected(5000);
    }
    bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }

    void send(const QByteArray& bytes) {
        socket_.write(bytes);
        // One deadline covers the whole send, however many waits it takes. Running out of time is
        // not reported; it shows later as a missing reply.
        QDeadlineTimer deadline(10000);
        while (socket_.bytesToWrite() > 0 && !deadline.hasExpired()) {
            if (!socket_.waitForBytesWritten(int(deadline.remainingTime()))) {
                break;
            }
        }
    }

    // Nothing (status 0) when no whole reply arrived in time.
    RawReply read(int timeoutMs = 20000) {
        RawReply reply;
        QDeadlineTimer deadline(timeoutMs);
        qsizetype headEnd;
        // The buffer may already hold the next reply from an earlier read, so it is searched
        // before waiting on the socket.
        while ((headEnd = buffer_.indexOf("\r\n\r\n")) < 0) {
            if (!more(deadline)) {
                return reply;
            }
        }
        const QList<QByteArray> lines = buffer_.left(headEnd).split('\n');
        reply.statusLine = lines.value(0).trimmed();
        // "HTTP/1.1 200 OK" gives 200; a line with no number in second place gives 0.
        reply.status = reply.statusLine.split(' ').value(1).toInt();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            // Only the first colon splits, so a value may contain colons. Lines without a name are
            // skipped, and a repeated header keeps its last value.
            if (colon > 0) {
                reply.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                     lines[i].mid(colon + 1).trimmed());
            }
        }
        buffer_.remove(0, headEnd + 4);
        if (reply.headers.contains("content-length")) {
            const qsizetype length = reply.headers.value("content-length").toLongLong();
            while (buffer_.size() < length) {
                if (!more(deadline)) {
                    // The head was parsed, but a short body must not pass for a reply, so the
                    // status goes back to 0.
                    reply.status = 0;
                    return reply;
                }
            }
            reply.body = buffer_.left(length);
            // Bytes past the declared length stay for the next read(), which lets replies follow
            // each other on one connection.
            buffer_.remove(0, length);
        } else {
            // Without a length the body ends at close or at the deadline, and the status is kept
            // either way. On a connection left open this takes the whole timeout.
            while (more(deadline)) {
            }
            reply.body = buffer_;
            buffer_.clear();
        }
        return reply;
    }

    // True when the server closed the connection (within the time given).
    bool closedByPeer(int timeoutMs = 5000) {
        QDeadlineTimer deadline(timeoutMs);
        while (more(deadline)) {
        }
        return socket_.state() != QAbstractSocket::ConnectedState;
    }

  private:
    // Moves what has arrived into the buffer, waiting if nothing is there. False means that the
    // peer closed or the time ran out; last bytes are still collected first. The wait is at least
    // 1 ms because a negative one would wait without limit.
    bool more(const QDeadlineTimer& deadline) {
        if (socket_.bytesAvailable() == 0 &&
            (socket_.state() != QAbstractSocket::ConnectedState ||
             !socket_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))) {
            buffer_ += socket_.readAll();
            return false;
        }
        buffer_ += socket_.readAll();
        return true;
    }

    QTcpSocket socket_;
    QByteArray buffer_;
};

// A GET as the program sends it.
inline QByteArray getRequest(const QByteArray& target, const QByteArray& version = "HTTP/1.1",
                             const QByteArray& extra = {}) {
    // extra must be whole header lines, each with its own line ending, because the blank line that
    // closes the head follows it directly.
    return "GET " + target + " " + version +
           "\r\nHost: 127.0.0.1\r\nAccept: text/html, */*\r\nAccept-Encoding: identity\r\n"
           "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n" +
           extra + "\r\n";
}

// A multipart POST as the program sends it (HTTP/1.0, keep-alive, one field).
inline QByteArray postRequest(const QByteArray& target, const QByteArray& body,
                              const QByteArray& boundary) {
    return "POST " + target +
           " HTTP/1.0\r\nConnection: keep-alive\r\nContent-Type: multipart/form-data; boundary=" +
           boundary + "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nHost: 127.0.0.1\r\nAccept: text/html, */*\r\n\r\n" + body;
}

// The delimiters in a body put two more dashes before this value; the Content-Type header carries
// it as it is.
inline const QByteArray kBoundary = "--------121526031530123";

inline QByteArray textField(const QByteArray& value, const QByteArray& name = "texto") {
    return "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
           value + "\r\n--" + kBoundary + "--\r\n";
}

inline QByteArray fileField(const QByteArray& path, const QByteArray& bytes) {
    return "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"Img\"; filename=\"" +
           path + "\"\r\nContent-Type: image/jpg\r\nContent-Transfer-Encoding: binary\r\n\r\n" +
           bytes + "\r\n--" + kBoundary + "--\r\n";
}

// One request on a fresh connection.
inline RawReply exchange(quint16 port, const QByteArray& request) {
    // A refused connection gives the same status 0 as a reply that never came. The connection
    // closes on return.
    RawConnection connection(port);
    if (!connection.connected()) {
        return {};
    }
    connection.send(request);
    return connection.read();
}
