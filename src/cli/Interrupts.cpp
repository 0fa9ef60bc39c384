/*
 * Turns SIGINT and SIGTERM into a stop request for one session while an Interrupts object lives.
 * The constructor publishes the session and the pipe's writing end in globals, which the handler
 * reads, before it installs that handler.
 */
#include "cli/Interrupts.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "session/Session.h"

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};

std::atomic<Session*> gSession{nullptr};
std::atomic<int> gWakeFd{-1};
volatile std::sig_atomic_t gArrived = 0;
struct sigaction gPrevious[2];

static_assert(std::atomic<Session*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onInterrupt(int) {
    // write() may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    gArrived = 1;
    if (Session* session = gSession.load()) {
        session->requestStop();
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

Interrupts::Interrupts(Session& session) {
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        wake_[0] = wake_[1] = -1;
    }
    gArrived = 0;
    gWakeFd.store(wake_[1]);
    gSession.store(&session);
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND restores a signal's default action once it is delivered, so a second Ctrl-C
    // ends the program.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], &action, &gPrevious[i]);
    }
}

Interrupts::~Interrupts() {
    // The old handlers return first, so no later signal writes to a closed descriptor.
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], &gPrevious[i], nullptr);
    }
    gSession.store(nullptr);
    gWakeFd.store(-1);
    for (const int fd : wake_) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool Interrupts::arrived() const {
    return gArrived != 0;
}
