/*
 * Runs the service as a child process and learns its port from what it prints. start() launches
 * it, reads its standard output until the listening line appears and keeps the port named there;
 * stop() and kill() end the process and drop it. Admin runs are separate short processes on the
 * same data folder, which belongs to the platform object and so outlives restarts. The calls that
 * wait do so by blocking, up to the deadlines below.
 */
#include "support/StandIn.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
constexpr int kStartMs = 15000;
constexpr int kStopMs = 15000;
// Password hashing is slow under the sanitizers.
constexpr int kAdminMs = 30000;
constexpr int kKillMs = 5000;
}  // namespace

// The folder is declared first so that it is destroyed last, after the process that uses it.
struct StandIn::Platform {
    QTemporaryDir data;
    std::unique_ptr<QProcess> process;
};

StandIn::StandIn(QString host) : host_(std::move(host)), platform_(std::make_unique<Platform>()) {}

StandIn::~StandIn() {
    stop();
}

bool StandIn::start(const QStringList& extraArguments) {
    // A second start() replaces the running server but keeps its data folder.
    stop();
    if (!platform_->data.isValid()) {
        error_ = QStringLiteral("no data folder: ") + platform_->data.errorString();
        return false;
    }
    platform_->process = std::make_unique<QProcess>();
    // Keeps standard error out of the lines searched for the port; it is read only for the error
    // text.
    platform_->process->setProcessChannelMode(QProcess::SeparateChannels);
#if defined(__SANITIZE_ADDRESS__)
    // Freed memory held back by the sanitizer would count as the service's own peak.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Appended, so that options already in the environment are kept.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":quarantine_size_mb=0"));
    platform_->process->setProcessEnvironment(env);
#endif
    // Port 0 lets the system pick a free port, which is why the real one must be read back.
    platform_->process->start(QStringLiteral(TREVANDA_SERVER_BIN),
                              QStringList{"--listen", withPort(host_, QStringLiteral("0")),
                                          "--data", platform_->data.path()} +
                                  extraArguments);
    if (!platform_->process->waitForStarted(kStartMs)) {
        error_ = platform_->process->errorString();
        return false;
    }
    static const QRegularExpression listening(
        QStringLiteral("listening on (?:\\[[^\\]\\s]*\\]|[^:\\s]+):(\\d+)"));
    QByteArray seen;
    QDeadlineTimer deadline(kStartMs);
    while (!deadline.hasExpired()) {
        // Lines already buffered are taken first, since waitForReadyRead() waits for new data
        // only. When it fails, an ended process breaks the loop at once.
        if (!platform_->process->canReadLine() &&
            !platform_->process->waitForReadyRead(int(deadline.remainingTime()))) {
            if (platform_->process->state() != QProcess::Running) {
                break;
            }
            continue;
        }
        while (platform_->process->canReadLine()) {
            seen += platform_->process->readLine();
            const auto match = listening.match(QString::fromUtf8(seen));
            if (match.hasMatch()) {
                port_ = quint16(match.captured(1).toUInt());
                return port_ != 0;
            }
        }
    }
    // The process is kept after this failure, perhaps still running; the next stop(), kill(),
    // start() or the destructor ends it.
    error_ = QStringLiteral("server did not report its port: ") + QString::fromUtf8(seen) +
             QString::fromUtf8(platform_->process->readAllStandardError());
    return false;
}

bool StandIn::stop() {
    bool clean = true;
    if (platform_->process && platform_->process->state() != QProcess::NotRunning) {
        platform_->process->terminate();
        if (platform_->process->waitForFinished(kStopMs)) {
            clean = platform_->process->exitStatus() == QProcess::NormalExit &&
                    platform_->process->exitCode() == 0;
        } else {
            // SIGTERM went unanswered for kStopMs, so the process is killed and the stop counts as
            // not clean.
            platform_->process->kill();
            platform_->process->waitForFinished(kKillMs);
            clean = false;
        }
    }
    // port_ keeps its last value, so siteRoot() still names the ended server.
    platform_->process.reset();
    return clean;
}

void StandIn::kill() {
    if (platform_->process && platform_->process->state() != QProcess::NotRunning) {
        platform_->process->kill();
        platform_->process->waitForFinished(kKillMs);
    }
    platform_->process.reset();
}

bool StandIn::running() const {
    return platform_->process && platform_->process->state() == QProcess::Running;
}

int StandIn::admin(const QStringList& arguments, const QString& password) {
    if (!platform_->data.isValid()) {
        error_ = QStringLiteral("no data folder: ") + platform_->data.errorString();
        return -1;
    }
    QProcess process;
    // A null password leaves the inherited environment alone; an empty one that is not null is
    // still passed on.
    if (!password.isNull()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TREVANDA_ACCOUNT_PASSWORD"), password);
        process.setProcessEnvironment(env);
    }
    process.start(QStringLiteral(TREVANDA_SERVER_BIN),
                  QStringList{"--data", platform_->data.path()} + arguments);
    if (!process.waitForFinished(kAdminMs)) {
        process.kill();
        process.waitForFinished(kKillMs);
        error_ = QStringLiteral("the admin run hung");
        return -1;
    }
    // Set after a successful run too, so text here does not by itself mean failure.
    error_ = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

qint64 StandIn::peakMemoryKiB() const {
    if (!running()) {
        return -1;
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(platform_->process->processId()));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            // "VmHWM:" is 6 characters long; a rest of "   5120 kB" is trimmed, split at the space
            // and read as 5120.
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

QString StandIn::dataDir() const {
    return platform_->data.path();
}
