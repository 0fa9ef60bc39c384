#pragma once

// The stand-in service as a child process, and a raw HTTP client over a real socket, for
// the server's own tests.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>

struct RawReply {
    int status = 0;
    QByteArray statusLine;
    QMap<QByteArray, QByteArray> headers;  // names lower-cased
    QByteArray body;
};

class StandInProcess {
  public:
    ~StandInProcess() { stop(); }

    // Starts on 127.0.0.1:0 and reads the port from the "listening on" line.
    bool start(const QString& dataDir, const QStringList& extra = {}) {
        process_.setProgram(QStringLiteral(TREVANDA_SERVER_BIN));
        process_.setArguments(QStringList{"--listen", "127.0.0.1:0", "--data", dataDir} + extra);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
#if defined(__SANITIZE_ADDRESS__)
        // Freed memory held back by the sanitizer would count as the service's own peak.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":quarantine_size_mb=0");
        process_.setProcessEnvironment(env);
#endif
        process_.start();
        if (!process_.waitForStarted(10000)) {
            return false;
        }
        QDeadlineTimer deadline(10000);
        QByteArray out;
        while (!deadline.hasExpired() && !out.contains('\n')) {
            if (!process_.waitForReadyRead(int(deadline.remainingTime()))) {
                break;
            }
            out += process_.readAllStandardOutput();
        }
        const QByteArray line = out.left(out.indexOf('\n')).trimmed();
        if (!line.startsWith("listening on 127.0.0.1:")) {
            return false;
        }
        port_ = line.mid(line.lastIndexOf(':') + 1).toUShort();
        return port_ != 0;
    }

    // SIGTERM; true when it ended by itself with exit code 0.
    bool stop() {
        if (process_.state() == QProcess::NotRunning) {
            return true;
        }
        process_.terminate();
        if (!process_.waitForFinished(15000)) {
            process_.kill();
            process_.waitForFinished(5000);
            return false;
        }
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }

    quint16 port() const {
        return port_;
    }
    qint64 pid() const {
        return process_.processId();
    }
    bool running() const {
        return process_.state() == QProcess::Running;
    }

  private:
    QProcess process_;
    quint16 port_ = 0;
};

// Runs the server binary for an admin action; returns its exit code (-1 when it hung).
inline int runAdmin(const QStringList& args, const QByteArray& password = {}) {
    QProcess process;
    if (!password.isNull()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TREVANDA_ACCOUNT_PASSWORD", QString::fromLatin1(password));
        process.setProcessEnvironment(env);
    }
    process.start(QStringLiteral(TREVANDA_SERVER_BIN), args);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The peak resident memory of a process in KiB (VmHWM), or -1.
inline qint64 peakMemoryKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

// One connection; sends raw bytes and reads replies framed by Content-Length (or by close).
// `from` picks another loopback source address, so one test can be many clients.
class RawConnection {
  public:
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
        while ((headEnd = buffer_.indexOf("\r\n\r\n")) < 0) {
            if (!more(deadline)) {
                return reply;
            }
        }
        const QList<QByteArray> lines = buffer_.left(headEnd).split('\n');
        reply.statusLine = lines.value(0).trimmed();
        reply.status = reply.statusLine.split(' ').value(1).toInt();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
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
                    reply.status = 0;
                    return reply;
                }
            }
            reply.body = buffer_.left(length);
            buffer_.remove(0, length);
        } else {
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
    RawConnection connection(port);
    if (!connection.connected()) {
        return {};
    }
    connection.send(request);
    return connection.read();
}
