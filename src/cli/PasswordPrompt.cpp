/*
 * Reads a password from the controlling terminal, so stdin and stdout may be redirected.
 * askPassword() writes the prompt, then reads byte by byte while an EchoOff object lives; the
 * inner block ends before the descriptor is closed, because the destructor still needs it.
 */
#include "cli/PasswordPrompt.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QByteArray>

namespace {

constexpr qsizetype kMaxPasswordBytes = 1024;

// Restores the terminal however the read ends.
struct EchoOff {
    int fd;
    termios saved{};
    bool changed = false;
    explicit EchoOff(int terminal) : fd(terminal) {
        if (tcgetattr(fd, &saved) == 0) {
            termios quiet = saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            // TCSAFLUSH also discards input typed before echo went off.
            changed = tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~EchoOff() {
        if (changed) {
            tcsetattr(fd, TCSAFLUSH, &saved);
        }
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
            // Bytes past the limit are still read, so they don't stay for the next reader.
            if (line.size() < kMaxPasswordBytes) {
                line += c;
            }
        }
    }
    written = ::write(fd, "\n", 1);
    ::close(fd);
    // Enter alone gives an empty password; end of input with nothing typed gives none.
    if (!ended && line.isEmpty()) {
        return std::nullopt;
    }
    return QString::fromLocal8Bit(line);
}
