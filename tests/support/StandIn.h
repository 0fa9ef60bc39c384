#pragma once

#include <QString>
#include <QStringList>
#include <memory>

// The stand-in service started for a test on a free loopback port, with its data in a
// folder of its own that lasts as long as this object. The stand-in is a Linux program: a
// Windows test (under Wine) has the test driver's broker run it natively
// (tools/windows/standin-broker, its address in INTEGRADOR_STANDIN_BROKER).
class StandIn {
  public:
    // `host` is the loopback address it listens on: "127.0.0.1", or "::1".
    explicit StandIn(QString host = QStringLiteral("127.0.0.1"));
    ~StandIn();
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    // Starts the server; false (with `error()`) when it did not come up within the deadline.
    bool start(const QStringList& extraArguments = {});
    // SIGTERM, then wait; true when it was not running or ended by itself with exit code 0.
    bool stop();
    void kill();  // SIGKILL, as a crash would
    bool running() const;

    quint16 port() const { return port_; }
    // The running server's peak resident memory in KiB (VmHWM), or -1.
    qint64 peakMemoryKiB() const;
    QString siteRoot() const;
    QString dataDir() const;
    const QString& error() const { return error_; }

    // Runs the server's admin options on the same data folder, the password (when not null)
    // in the environment; its exit code, -1 when it hung or crashed.
    int admin(const QStringList& arguments, const QString& password = {});
    // The same, true when they succeed.
    bool addAccount(const QString& login, const QString& password, const QString& name,
                    const QString& email);
    bool addAdventure(const QString& prefix, const QString& name, const QString& owner);

  private:
    struct Platform;  // the running server, as each system reaches it
    // An IPv6 address goes in brackets before a port.
    static QString withPort(const QString& host, const QString& port);

    QString host_;
    std::unique_ptr<Platform> platform_;
    quint16 port_ = 0;
    QString error_;
};
