/*
 * Drives the service through a broker over TCP, with one JSON object per line each way. Every
 * operation goes through Platform::ask(), which sends one request and blocks until its answer
 * line, so requests on a connection don't overlap. start() and admin() open the connection when
 * there is none; the other operations take its absence to mean that no server runs. Where a result
 * is returned, an answer without the expected field reads as failure.
 */
#include "support/StandIn.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTcpSocket>

namespace {
constexpr int kConnectMs = 5000;
// Each answer waits for the server's own deadline on the broker's side first.
constexpr int kAnswerMs = 90000;
// 1 MiB, the most that is buffered or read while looking for the end of one answer.
constexpr qint64 kMaxAnswer = 1 << 20;
}  // namespace

// The broker's connection: the server and its data folder live as long as it does.
struct StandIn::Platform {
    QTcpSocket broker;
    QString data;

    // Returns an empty object, with `error` set, when no answer came. An answer that carries an
    // "error" field sets `error` too but is still returned; otherwise `error` keeps its earlier
    // text.
    QJsonObject ask(const QJsonObject& request, QString& error) {
        if (broker.state() != QAbstractSocket::ConnectedState) {
            const QStringList address = QProcessEnvironment::systemEnvironment()
                                            .value(QStringLiteral("INTEGRADOR_STANDIN_BROKER"))
                                            .split(QLatin1Char(':'));
            // Exactly "host:port": an unset variable splits into one empty part and an IPv6
            // address into more than two, and both end here.
            if (address.size() != 2) {
                error = QStringLiteral("INTEGRADOR_STANDIN_BROKER is not set (./dev test-windows)");
                return {};
            }
            broker.connectToHost(address[0], quint16(address[1].toUInt()));
            if (!broker.waitForConnected(kConnectMs)) {
                error = QStringLiteral("no stand-in broker: ") + broker.errorString();
                return {};
            }
        }
        // Compact JSON holds no raw line break, so the newline marks the end of the request.
        broker.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        QDeadlineTimer deadline(kAnswerMs);
        while (!broker.canReadLine() && !deadline.hasExpired() &&
               broker.bytesAvailable() < kMaxAnswer) {
            // A wait that fails while still connected goes round again until the deadline; only a
            // lost connection ends the loop early.
            if (!broker.waitForReadyRead(int(deadline.remainingTime())) &&
                broker.state() != QAbstractSocket::ConnectedState) {
                break;
            }
        }
        if (!broker.canReadLine()) {
            error = QStringLiteral("the stand-in broker did not answer");
            return {};
        }
        // A line that is not a JSON object becomes an empty object, which callers see as missing
        // fields.
        const QJsonObject answer = QJsonDocument::fromJson(broker.readLine(kMaxAnswer)).object();
        if (answer.contains(QLatin1String("error"))) {
            error = answer.value(QLatin1String("error")).toString();
        }
        return answer;
    }
};

StandIn::StandIn(QString host) : host_(std::move(host)), platform_(std::make_unique<Platform>()) {}

StandIn::~StandIn() {
    stop();
}

bool StandIn::start(const QStringList& extraArguments) {
    const QJsonObject answer = platform_->ask(
        {{"op", "start"}, {"host", host_}, {"args", QJsonArray::fromStringList(extraArguments)}},
        error_);
    // Without a "port" field this is 0, which makes start() return false.
    port_ = quint16(answer.value(QLatin1String("port")).toInt());
    // Wine shows the Linux file system as drive Z:.
    platform_->data = QStringLiteral("Z:") + answer.value(QLatin1String("data")).toString();
    return port_ != 0;
}

bool StandIn::stop() {
    // Checked before ask(), which would otherwise open a new connection just to stop nothing.
    if (platform_->broker.state() != QAbstractSocket::ConnectedState) {
        return true;
    }
    return platform_->ask({{"op", "stop"}}, error_).value(QLatin1String("clean")).toBool();
}

void StandIn::kill() {
    if (platform_->broker.state() == QAbstractSocket::ConnectedState) {
        platform_->ask({{"op", "kill"}}, error_);
    }
}

bool StandIn::running() const {
    // A query must not overwrite the error_ of an earlier operation.
    QString ignored;
    return platform_->broker.state() == QAbstractSocket::ConnectedState &&
           platform_->ask({{"op", "running"}}, ignored).value(QLatin1String("running")).toBool();
}

int StandIn::admin(const QStringList& arguments, const QString& password) {
    QJsonObject request{{"op", "admin"}, {"args", QJsonArray::fromStringList(arguments)}};
    if (!password.isNull()) {
        request.insert(QLatin1String("password"), password);
    }
    const QJsonObject answer = platform_->ask(request, error_);
    // No exit code means that the run gave no result; error_ then holds what ask() reported, if
    // anything.
    if (!answer.contains(QLatin1String("code"))) {
        return -1;
    }
    error_ = answer.value(QLatin1String("stderr")).toString();
    return answer.value(QLatin1String("code")).toInt();
}

qint64 StandIn::peakMemoryKiB() const {
    QString ignored;
    if (platform_->broker.state() != QAbstractSocket::ConnectedState) {
        return -1;
    }
    // JSON numbers are read as doubles; -1 stands in when the field is absent.
    return qint64(
        platform_->ask({{"op", "peak"}}, ignored).value(QLatin1String("kib")).toDouble(-1));
}

QString StandIn::dataDir() const {
    return platform_->data;
}
