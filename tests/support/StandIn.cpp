#include "support/StandIn.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace {
constexpr int kStartMs = 15000;
constexpr int kStopMs = 15000;
// Password hashing is slow under the sanitizers.
constexpr int kAdminMs = 30000;
constexpr int kKillMs = 5000;
}  // namespace

StandIn::StandIn(QString host) : host_(std::move(host)) {}

namespace {
// An IPv6 address goes in brackets before a port.
QString withPort(const QString& host, const QString& port) {
    return (host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host) +
           QLatin1Char(':') + port;
}
}  // namespace

StandIn::~StandIn() {
    stop();
}

bool StandIn::start(const QStringList& extraArguments) {
    stop();
    if (!data_.isValid()) {
        error_ = QStringLiteral("no data folder: ") + data_.errorString();
        return false;
    }
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::SeparateChannels);
#if defined(__SANITIZE_ADDRESS__)
    // Freed memory held back by the sanitizer would count as the service's own peak.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":quarantine_size_mb=0"));
    process_->setProcessEnvironment(env);
#endif
    process_->start(
        QStringLiteral(TREVANDA_SERVER_BIN),
        QStringList{"--listen", withPort(host_, QStringLiteral("0")), "--data", data_.path()} +
            extraArguments);
    if (!process_->waitForStarted(kStartMs)) {
        error_ = process_->errorString();
        return false;
    }
    static const QRegularExpression listening(
        QStringLiteral("listening on (?:\\[[^\\]\\s]*\\]|[^:\\s]+):(\\d+)"));
    QByteArray seen;
    QDeadlineTimer deadline(kStartMs);
    while (!deadline.hasExpired()) {
        if (!process_->canReadLine() &&
            !process_->waitForReadyRead(int(deadline.remainingTime()))) {
            if (process_->state() != QProcess::Running) {
                break;
            }
            continue;
        }
        while (process_->canReadLine()) {
            seen += process_->readLine();
            const auto match = listening.match(QString::fromUtf8(seen));
            if (match.hasMatch()) {
                port_ = quint16(match.captured(1).toUInt());
                return port_ != 0;
            }
        }
    }
    error_ = QStringLiteral("server did not report its port: ") + QString::fromUtf8(seen) +
             QString::fromUtf8(process_->readAllStandardError());
    return false;
}

bool StandIn::stop() {
    bool clean = true;
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (process_->waitForFinished(kStopMs)) {
            clean = process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == 0;
        } else {
            process_->kill();
            process_->waitForFinished(kKillMs);
            clean = false;
        }
    }
    process_.reset();
    return clean;
}

void StandIn::kill() {
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(kKillMs);
    }
    process_.reset();
}

bool StandIn::running() const {
    return process_ && process_->state() == QProcess::Running;
}

QString StandIn::siteRoot() const {
    return QStringLiteral("http://") + withPort(host_, QString::number(port_)) + QLatin1Char('/');
}

int StandIn::admin(const QStringList& arguments, const QString& password) {
    if (!data_.isValid()) {
        error_ = QStringLiteral("no data folder: ") + data_.errorString();
        return -1;
    }
    QProcess process;
    if (!password.isNull()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TREVANDA_ACCOUNT_PASSWORD"), password);
        process.setProcessEnvironment(env);
    }
    process.start(QStringLiteral(TREVANDA_SERVER_BIN),
                  QStringList{"--data", data_.path()} + arguments);
    if (!process.waitForFinished(kAdminMs)) {
        process.kill();
        process.waitForFinished(kKillMs);
        error_ = QStringLiteral("the admin run hung");
        return -1;
    }
    error_ = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool StandIn::addAccount(const QString& login, const QString& password, const QString& name,
                         const QString& email) {
    return admin({"--add-account", login, "--name", name, "--email", email}, password) == 0;
}

bool StandIn::addAdventure(const QString& prefix, const QString& name, const QString& owner) {
    return admin({"--add-adventure", prefix, "--adventure-name", name, "--owner", owner}) == 0;
}

qint64 StandIn::peakMemoryKiB() const {
    if (!running()) {
        return -1;
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(process_->processId()));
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
