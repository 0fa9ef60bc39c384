#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QWidget>
#include <cstdio>
#include <ctime>

// Prints the monotonic clock (nanoseconds) once the watched window's first paint is done,
// then ends the event loop. The stamp is queued from the window's first paint event, so it
// runs after that whole repaint (children included) has been drawn and flushed. The clock is
// the system-wide CLOCK_MONOTONIC, so the launcher can subtract the moment it started us.
// Beside it, the CPU time the process has used so far: on a busy machine the wall time also
// counts the waits for a core, the CPU time only our own work.
class FirstPaint : public QObject {
  public:
    explicit FirstPaint(QWidget* window) : window_(window) { window->installEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QMetaObject::invokeMethod(this, &FirstPaint::stamp, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    void stamp() {
        std::printf("painted %lld\ncpu %lld\n", nanoseconds(CLOCK_MONOTONIC),
                    nanoseconds(CLOCK_PROCESS_CPUTIME_ID));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    static long long nanoseconds(clockid_t clock) {
        timespec now{};
        clock_gettime(clock, &now);
        return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    }

    QWidget* window_;
    bool seen_ = false;
};
