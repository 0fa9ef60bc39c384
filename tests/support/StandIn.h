#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// The stand-in service started for a test on a free loopback port, with its data in a
// folder of its own that lasts as long as this object.
class StandIn {
  public:
    StandIn();
    ~StandIn();

    // Starts the server; false (with `error()`) when it did not come up within the deadline.
    bool start(const QStringList& extraArguments = {});
    void stop();  // SIGTERM, then wait
    void kill();  // SIGKILL, as a crash would
    bool running() const;

    quint16 port() const { return port_; }
    QString siteRoot() const;
    QString dataDir() const { return data_.path(); }
    const QString& error() const { return error_; }

    // Runs the server's admin options on the same data folder; true when they succeed.
    bool addAccount(const QString& login, const QString& password, const QString& name,
                    const QString& email);
    bool addAdventure(const QString& prefix, const QString& name, const QString& owner);

  private:
    bool runAdmin(const QStringList& arguments, const QString& password = {});

    QTemporaryDir data_;
    std::unique_ptr<QProcess> process_;
    quint16 port_ = 0;
    QString error_;
};
