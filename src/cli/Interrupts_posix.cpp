#include "cli/Interrupts.h"

#include <fcntl.h>
#include <unistd.h>

#include <QEventLoop>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "cli/ExitCode.h"
#include "session/Session.h"

// SIGINT and SIGTERM. The handler only stores to lock-free atomics and write(2)s a byte into a
// pipe, both safe in a signal handler; the pipe's reading end wakes the event loop. The handler
// stays for the second one, which stops everything at once: the command still ends its own
// way (the push record saved, its exit status). A third ends the program with _exit, for a
// command stuck where no stop is looked at.

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};

std::atomic<Session*> gSession{nullptr};
std::atomic<int> gWakeFd{-1};
// The notice's bytes, ready for write(2); said once, at the first arrival.
std::atomic<const char*> gNotice{nullptr};
std::atomic<std::size_t> gNoticeSize{0};
std::atomic<bool> gNoticed{false};
std::atomic<int> gArrivals{0};
struct sigaction gPrevious[2];

static_assert(std::atomic<Session*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<const char*>::is_always_lock_free);
static_assert(std::atomic<std::size_t>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onInterrupt(int) {
    const int savedErrno = errno;
    const int arrival = ++gArrivals;
    if (arrival > 2) {
        ::_exit(kInterrupted);
    }
    if (Session* session = gSession.load()) {
        if (arrival == 1) {
            session->requestStop();
        } else {
            session->requestStopNow();
        }
    }
    const char* notice = gNotice.load();
    if (notice != nullptr && !gNoticed.exchange(true)) {
        [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, notice, gNoticeSize.load());
    }
    const int fd = gWakeFd.load();
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe already wakes the reader.
        [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

struct Interrupts::Wake {
    int pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier;
    QByteArray notice;
};

Interrupts::Interrupts(Session& session, const QString& notice) : wake_(std::make_unique<Wake>()) {
    if (::pipe2(wake_->pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wake_->pipe[0] = wake_->pipe[1] = -1;
    }
    if (!notice.isEmpty()) {
        // On a terminal the progress line is cleared first, and redrawn by the next event.
        wake_->notice = (::isatty(STDERR_FILENO) == 1 ? QByteArray("\r\033[K") : QByteArray()) +
                        notice.toLocal8Bit() + '\n';
    }
    gNoticed = false;
    gNoticeSize.store(std::size_t(wake_->notice.size()));
    gNotice.store(wake_->notice.isEmpty() ? nullptr : wake_->notice.constData());
    gArrivals = 0;
    gWakeFd.store(wake_->pipe[1]);
    gSession.store(&session);
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], &action, &gPrevious[i]);
    }
}

Interrupts::~Interrupts() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], &gPrevious[i], nullptr);
    }
    gSession.store(nullptr);
    gNotice.store(nullptr);
    gWakeFd.store(-1);
    wake_->notifier.reset();
    for (const int fd : wake_->pipe) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool Interrupts::arrived() const {
    return gArrivals.load() != 0;
}

bool Interrupts::quits(QEventLoop& loop) {
    if (wake_->pipe[0] < 0) {
        return false;
    }
    wake_->notifier = std::make_unique<QSocketNotifier>(wake_->pipe[0], QSocketNotifier::Read);
    QObject::connect(wake_->notifier.get(), &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    return true;
}
