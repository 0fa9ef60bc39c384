/*
 * Runs the CLI on a pseudo-terminal and gathers what it writes there, and holds the Linux side of
 * the process set-up. runOnTerminal() forks the child onto its terminal, reads until the child's
 * side closes or the deadline passes, then reaps it. prepare() gives a QProcess the same
 * environment and folder, but no terminal.
 */
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <csignal>
#include <vector>

#include "support/CliProcess.h"

bool CliProcess::hasTerminals() {
    return true;
}

QString CliProcess::dataHome() const {
    return env_.value(QStringLiteral("XDG_DATA_HOME"));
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
    // These pointers lead into the byte arrays above, which must stay alive and unchanged until
    // the exec.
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
        // A failed chdir or exec shows as exit code 127; _exit skips the exit handlers and stdio
        // buffers inherited from the test.
        _exit(127);
    }
    QElapsedTimer clock;
    clock.start();
    char piece[4096];
    while (clock.elapsed() < kDeadlineMs) {
        pollfd ready{terminal, POLLIN, 0};
        // Waking after 200 ms at the latest lets a silent child still meet the deadline.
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
    // Reaps the child, so that no zombie stays; one ended by a signal leaves exitCode at -1.
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    return result;
}

void CliProcess::prepare(QProcess& process) const {
    process.setProcessEnvironment(env_);
    process.setWorkingDirectory(velmoraDir_);
    // Runs in the child before the exec: a new session starts without a controlling terminal.
    process.setChildProcessModifier([] { ::setsid(); });
}
