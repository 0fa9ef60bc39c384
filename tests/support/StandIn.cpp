#include "support/StandIn.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace {
constexpr int kStartMs = 15000;
}

StandIn::StandIn() = default;

StandIn::~StandIn() {
    stop();
}

bool StandIn::start(const QStringList& extraArguments) {
    stop();
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->start(
        QStringLiteral(TREVANDA_SERVER_BIN),
        QStringList{"--listen", "127.0.0.1:0", "--data", data_.path()} + extraArguments);
    if (!process_->waitForStarted(kStartMs)) {
        error_ = process_->errorString();
        return false;
    }
    static const QRegularExpression listening(QStringLiteral("listening on [^:\\s]+:(\\d+)"));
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
                return true;
            }
        }
    }
    error_ = QStringLiteral("server did not report its port: ") + QString::fromUtf8(seen) +
             QString::fromUtf8(process_->readAllStandardError());
    return false;
}

void StandIn::stop() {
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(10000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    process_.reset();
}

void StandIn::kill() {
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(5000);
    }
    process_.reset();
}

bool StandIn::running() const {
    return process_ && process_->state() == QProcess::Running;
}

QString StandIn::siteRoot() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(port_);
}

bool StandIn::runAdmin(const QStringList& arguments, const QString& password) {
    QProcess admin;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!password.isNull()) {
        env.insert(QStringLiteral("TREVANDA_ACCOUNT_PASSWORD"), password);
    }
    admin.setProcessEnvironment(env);
    admin.start(QStringLiteral(TREVANDA_SERVER_BIN),
                QStringList{"--data", data_.path()} + arguments);
    if (!admin.waitForFinished(kStartMs) || admin.exitStatus() != QProcess::NormalExit ||
        admin.exitCode() != 0) {
        error_ = QString::fromUtf8(admin.readAllStandardError());
        return false;
    }
    return true;
}

bool StandIn::addAccount(const QString& login, const QString& password, const QString& name,
                         const QString& email) {
    return runAdmin({"--add-account", login, "--name", name, "--email", email}, password);
}

bool StandIn::addAdventure(const QString& prefix, const QString& name, const QString& owner) {
    return runAdmin({"--add-adventure", prefix, "--adventure-name", name, "--owner", owner});
}
