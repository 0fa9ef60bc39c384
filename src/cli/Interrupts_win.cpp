#include "cli/Interrupts.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <QEventLoop>
#include <QWinEventNotifier>
#include <atomic>
#include <mutex>

#include "cli/Console.h"
#include "session/Session.h"

// Ctrl-C, Ctrl-Break and the console window's close. The system calls the handler on a thread
// of its own while the main thread goes on with the file in flight. The handler is added once
// and stays: with no transfer running it declines, and the system's own handling ends the
// program as without it. It is never taken off, because a handler that waits out a close
// holds the console's list of handlers, and taking one off meanwhile would wait for ever.

namespace {

std::mutex gLock;             // between the handler's thread and the session's end
Session* gSession = nullptr;  // under gLock
std::atomic<bool> gArrived{false};
std::atomic<int> gInterruptions{0};  // Ctrl-C and Ctrl-Break so far
HANDLE gWake = nullptr;              // auto-reset; made with the handler, never closed
QString gNotice;                     // under gLock; said at the first arrival
bool gNoticed = false;               // under gLock

// Whether a transfer was running to take it. `now`: everything under way ends at once.
bool askToStop(bool now) {
    const std::lock_guard<std::mutex> hold(gLock);
    if (gSession == nullptr) {
        return false;
    }
    gArrived = true;
    if (now) {
        gSession->requestStopNow();
    } else {
        gSession->requestStop();
    }
    SetEvent(gWake);
    if (!gNotice.isEmpty() && !gNoticed) {
        gNoticed = true;
        printErr(gNotice);
    }
    return true;
}

BOOL WINAPI onControl(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT: {
            // The second stops everything at once; the third goes on to the system's
            // handling, which ends the program.
            const int interruption = ++gInterruptions;
            if (interruption > 2) {
                return FALSE;
            }
            return askToStop(interruption == 2) ? TRUE : FALSE;
        }
        case CTRL_CLOSE_EVENT:
            if (!askToStop(true)) {
                return FALSE;
            }
            // The system ends the program as soon as this returns: the command ends it first,
            // everything under way stopped, within the time the system gives a close.
            Sleep(INFINITE);
            return TRUE;
        default:
            return FALSE;
    }
}

void addHandlerOnce() {
    static std::once_flag added;
    std::call_once(added, [] {
        gWake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        SetConsoleCtrlHandler(onControl, TRUE);
    });
}

}  // namespace

struct Interrupts::Wake {
    std::unique_ptr<QWinEventNotifier> notifier;
};

Interrupts::Interrupts(Session& session, const QString& notice) : wake_(std::make_unique<Wake>()) {
    addHandlerOnce();
    const std::lock_guard<std::mutex> hold(gLock);
    gNotice = notice;
    gNoticed = false;
    gArrived = false;
    gInterruptions = 0;
    if (gWake != nullptr) {
        ResetEvent(gWake);
    }
    gSession = &session;
}

Interrupts::~Interrupts() {
    wake_->notifier.reset();
    const std::lock_guard<std::mutex> hold(gLock);
    gSession = nullptr;
}

bool Interrupts::arrived() const {
    return gArrived;
}

bool Interrupts::quits(QEventLoop& loop) {
    if (gWake == nullptr) {
        return false;
    }
    wake_->notifier = std::make_unique<QWinEventNotifier>(gWake);
    QObject::connect(wake_->notifier.get(), &QWinEventNotifier::activated, &loop,
                     &QEventLoop::quit);
    return true;
}
