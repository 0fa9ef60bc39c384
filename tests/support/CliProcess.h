#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class ScriptedServer;

class QProcess;

// The real integrador-cli run as a child process, without a controlling terminal (so it can
// never wait for a typed password), with a clean environment of the test's choosing.
// Its output to a pipe is UTF-8 on every system.
struct CliRun {
    int exitCode = -1;  // -1: it crashed or did not end within the deadline
    QByteArray out;
    QByteArray err;
    QString outText() const { return QString::fromUtf8(out); }
    QString errText() const { return QString::fromUtf8(err); }
};

class CliProcess {
  public:
    // `siteRoot` and the password go into the environment, never into the arguments.
    CliProcess(const QString& siteRoot, const QString& velmoraDir);

    void setEnv(const QString& name, const QString& value) { env_.insert(name, value); }
    void unsetEnv(const QString& name) { env_.remove(name); }

    // Runs to the end; `whileRunning` is called once with the child's process id after it
    // started, before waiting.
    CliRun run(const QStringList& arguments,
               const std::function<void(qint64 pid)>& whileRunning = {}) const;

    // Runs on a pseudo-terminal of its own, `columns` wide; what it wrote to stdout and
    // stderr comes back together in `out`, as the terminal got it. Only where
    // hasTerminals().
    static bool hasTerminals();

    // Where the program keeps its data (push records, remembered adventures): a folder of the
    // test's own on Linux; the user's own on Windows, which takes it from no variable.
    QString dataHome() const;
    CliRun runOnTerminal(const QStringList& arguments, int columns = 80) const;

    // Starts it and leaves it running, for a test that works beside it: the caller reads its
    // output as it comes and ends it. Null when it did not start within the deadline.
    std::unique_ptr<QProcess> start(const QStringList& arguments) const;

    // Another program run as run() runs the CLI (environment, working folder, deadline), for
    // a test to compare with.
    CliRun runProgram(const QString& program, const QStringList& arguments,
                      const std::function<void(qint64 pid)>& whileRunning) const;

  private:
    static constexpr int kDeadlineMs = 120000;

    void prepare(QProcess& process) const;

    QProcessEnvironment env_;
    QString velmoraDir_;
};

// The CLI as most tests run it against a scripted peer: logged in as "ana" with the password
// "pw", both from the environment.
std::unique_ptr<CliProcess> loggedInCli(const QString& siteRoot, const QString& velmoraDir);

// What a command asks before it transfers, answered by what each request asks for, as the
// lists may go at once beside the account's: the log-in as "ana", an account holding
// "Jogo|cast", and that adventure's lists of scripts, objects and files.
void answerPrelude(ScriptedServer& server, const QByteArray& scripts = "Ok",
                   const QByteArray& objects = "Ok", const QByteArray& files = "Ok");
