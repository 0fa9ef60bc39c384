/*
 * Reads a password from the controlling terminal with echo off, and puts the terminal back on a
 * normal end or on SIGINT, SIGTERM or SIGHUP. EchoOff keeps the saved state in globals, since a
 * signal handler receives no object, so one prompt at a time can be active.
 */
#include "cli/PasswordPrompt.h"

#include <fcntl.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): POSIX sigaction, not <csignal>
#include <termios.h>
#include <unistd.h>

#include <QByteArray>
#include <array>

namespace {

constexpr qsizetype kMaxPasswordBytes = 1024;

// The terminal as it was, for a signal that ends the program while echo is off.
int echoFd = -1;
termios echoSaved{};

// Raises the signal again under its default action, so the parent sees the program ended by it.
// The signal is blocked while the handler runs, so the raised one takes effect on return.
extern "C" void restoreAndDie(int signal) {
    tcsetattr(echoFd, TCSAFLUSH, &echoSaved);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Restores the terminal however the read ends, an interrupt included.
struct EchoOff {
    bool changed = false;
    std::array<struct sigaction, 3> previous{};
    static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

    explicit EchoOff(int terminal) {
        if (tcgetattr(terminal, &echoSaved) != 0) {
            return;
        }
        // Set before the handlers are installed, as they use it at once; echoSaved is already
        // filled.
        echoFd = terminal;
        struct sigaction restore {};
        restore.sa_handler = restoreAndDie;
        for (int i = 0; i < 3; ++i) {
            sigaction(kSignals[i], &restore, &previous[i]);
        }
        termios quiet = echoSaved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        changed = tcsetattr(terminal, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        // Still -1 when tcgetattr() failed: no handler was installed, so there is nothing to undo.
        if (echoFd < 0) {
            return;
        }
        // The terminal goes back before the old handlers do, so a signal in between still finds
        // restoreAndDie().
        if (changed) {
            tcsetattr(echoFd, TCSAFLUSH, &echoSaved);
        }
        for (int i = 0; i < 3; ++i) {
            sigaction(kSignals[i], &previous[i], nullptr);
        }
        echoFd = -1;
    }
};

}  // namespace

std::optional<QString> askPassword(const QString& prompt) {
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    const QByteArray shownPrompt = prompt.toLocal8Bit();
    [[maybe_unused]] ssize_t written = ::write(fd, shownPrompt.constData(), shownPrompt.size());
    QByteArray line;
    bool ended = false;
    {
        EchoOff echoOff(fd);
        char c = 0;
        while (::read(fd, &c, 1) == 1) {
            if (c == '\n' || c == '\r') {
                ended = true;
                break;
            }
            if (line.size() < kMaxPasswordBytes) {
                line += c;
            }
        }
    }
    written = ::write(fd, "\n", 1);
    ::close(fd);
    if (!ended && line.isEmpty()) {
        return std::nullopt;
    }
    return QString::fromLocal8Bit(line);
}
