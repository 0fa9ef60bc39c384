#include "support/CliProcess.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <csignal>
#include <vector>

namespace {
constexpr int kDeadlineMs = 120000;
}

CliProcess::CliProcess(const QString& siteRoot, const QString& velmoraDir)
    : velmoraDir_(velmoraDir) {
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const char* kept : {"PATH", "HOME", "LANG", "ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (system.contains(QLatin1String(kept))) {
            env_.insert(QLatin1String(kept), system.value(QLatin1String(kept)));
        }
    }
    env_.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env_.insert(QStringLiteral("TREVANDA_SITE_ROOT"), siteRoot);
    // The key of remembered passwords stays in the test's own folder.
    env_.insert(QStringLiteral("XDG_CONFIG_HOME"), velmoraDir + QStringLiteral("/.config"));
    // So do the push records and the adventures folders remember.
    env_.insert(QStringLiteral("XDG_DATA_HOME"), velmoraDir + QStringLiteral("/.local/share"));
}

CliRun CliProcess::run(const QStringList& arguments,
                       const std::function<void(qint64 pid)>& whileRunning) const {
    return runProgram(QStringLiteral(INTEGRADOR_CLI_BIN), arguments, whileRunning);
}

CliRun CliProcess::runOnTerminal(const QStringList& arguments, int columns) const {
    // Everything the child needs is made before the fork: after it, only exec.
    QList<QByteArray> argumentBytes{QByteArrayLiteral(INTEGRADOR_CLI_BIN)};
    for (const QString& argument : arguments) {
        argumentBytes << argument.toLocal8Bit();
    }
    QList<QByteArray> environmentBytes;
    for (const QString& entry : env_.toStringList()) {
        environmentBytes << entry.toLocal8Bit();
    }
    std::vector<char*> argv;
    for (QByteArray& bytes : argumentBytes) {
        argv.push_back(bytes.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (QByteArray& bytes : environmentBytes) {
        envp.push_back(bytes.data());
    }
    envp.push_back(nullptr);
    const QByteArray folder = velmoraDir_.toLocal8Bit();

    winsize size{};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
    CliRun result;
    if (child < 0) {
        return result;
    }
    if (child == 0) {
        if (chdir(folder.constData()) == 0) {
            execve(argv.front(), argv.data(), envp.data());
        }
        _exit(127);
    }
    QElapsedTimer clock;
    clock.start();
    char piece[4096];
    while (clock.elapsed() < kDeadlineMs) {
        pollfd ready{terminal, POLLIN, 0};
        if (poll(&ready, 1, 200) <= 0) {
            continue;
        }
        const ssize_t got = read(terminal, piece, sizeof piece);
        if (got <= 0) {
            break;  // EIO once the child has closed its side
        }
        result.out.append(piece, got);
    }
    close(terminal);
    int status = 0;
    if (clock.elapsed() >= kDeadlineMs) {
        kill(child, SIGKILL);
    }
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    return result;
}

void CliProcess::prepare(QProcess& process) const {
    process.setProcessEnvironment(env_);
    process.setWorkingDirectory(velmoraDir_);
    process.setChildProcessModifier([] { ::setsid(); });
}

std::unique_ptr<QProcess> CliProcess::start(const QStringList& arguments) const {
    auto process = std::make_unique<QProcess>();
    prepare(*process);
    process->start(QStringLiteral(INTEGRADOR_CLI_BIN), arguments);
    if (!process->waitForStarted(kDeadlineMs)) {
        return nullptr;
    }
    process->closeWriteChannel();
    return process;
}

CliRun CliProcess::runProgram(const QString& program, const QStringList& arguments,
                              const std::function<void(qint64 pid)>& whileRunning) const {
    QProcess process;
    prepare(process);
    process.start(program, arguments);
    CliRun result;
    if (!process.waitForStarted(kDeadlineMs)) {
        return result;
    }
    process.closeWriteChannel();
    if (whileRunning) {
        whileRunning(process.processId());
    }
    if (!process.waitForFinished(kDeadlineMs)) {
        process.kill();
        process.waitForFinished();
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    return result;
}

std::unique_ptr<CliProcess> loggedInCli(const QString& siteRoot, const QString& velmoraDir) {
    auto cli = std::make_unique<CliProcess>(siteRoot, velmoraDir);
    cli->setEnv(QStringLiteral("TREVANDA_LOGIN"), QStringLiteral("ana"));
    cli->setEnv(QStringLiteral("TREVANDA_PASSWORD"), QStringLiteral("pw"));
    return cli;
}
