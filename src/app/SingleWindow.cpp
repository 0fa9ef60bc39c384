#include "app/SingleWindow.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {

// Long enough for a first window that is still starting to listen; a start never waits more.
constexpr int kTellMs = 3000;
constexpr int kRetryMs = 100;

QString keyOf(const QString& programFolder) {
    const QString canonical = QDir(programFolder).canonicalPath();
    const QString folder = canonical.isEmpty() ? QDir(programFolder).absolutePath() : canonical;
    // Pipes on Windows are one namespace for all users: the user's name goes into the key.
    const QByteArray who = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME")).toUtf8();
    return QString::fromLatin1(
        QCryptographicHash::hash(who + '\0' + folder.toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(24));
}

}  // namespace

SingleWindow::SingleWindow(const QString& programFolder, const QString& place) {
    const QString key = QStringLiteral("integrador-") + keyOf(programFolder);
    QString folder = place;
    // The user's runtime folder where there is one; without it Qt would make one in /tmp and
    // say so on every start, so the user's own cache folder serves.
    if (folder.isEmpty() && QFileInfo(qEnvironmentVariable("XDG_RUNTIME_DIR")).isDir()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    }
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    }
    QDir().mkpath(folder);
    lock_ = std::make_unique<QLockFile>(folder + QLatin1Char('/') + key + QStringLiteral(".lock"));
    // Only a dead holder makes a lock stale, never its age: a window may stay open for days.
    lock_->setStaleLockTime(0);
#ifdef Q_OS_WIN
    socketName_ = key;
#else
    socketName_ = folder + QLatin1Char('/') + key;
#endif
}

SingleWindow::~SingleWindow() = default;

bool SingleWindow::raisedAnother() {
    if (!lock_->tryLock(0)) {
        if (lock_->error() == QLockFile::LockFailedError && tellTheFirst()) {
            return true;
        }
        return false;
    }
    // A socket left by a killed window would stop the listening.
    QLocalServer::removeServer(socketName_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setMaxPendingConnections(4);
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        while (QLocalSocket* asking = server_->nextPendingConnection()) {
            asking->abort();
            asking->deleteLater();
            if (raise_) {
                raise_();
            }
        }
    });
    server_->listen(socketName_);
    return false;
}

bool SingleWindow::tellTheFirst() const {
    const QDeadlineTimer deadline(kTellMs);
    for (int attempt = 0; attempt < kTellMs / kRetryMs; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(socketName_);
        if (socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
            socket.disconnectFromServer();
            return true;
        }
        if (deadline.hasExpired()) {
            break;
        }
        QThread::msleep(kRetryMs);
    }
    return false;
}
