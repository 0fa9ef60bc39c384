/*
 * Looks at and interrupts child processes through signals, /proc and getrusage.
 */
#include <signal.h>
#include <sys/resource.h>

#include <QFile>

#include "support/ChildProcess.h"

bool interruptChild(qint64 pid) {
    return ::kill(pid_t(pid), SIGINT) == 0;
}

namespace {
// A file that can't be opened gives an empty array, as when the process is gone.
QByteArray procFile(qint64 pid, const char* name) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

std::optional<QByteArray> commandLineOf(qint64 pid) {
    return procFile(pid, "cmdline");
}

std::optional<QByteArray> environmentOf(qint64 pid) {
    return procFile(pid, "environ");
}

std::optional<qint64> largestChildPeak() {
    rusage usage{};
    // Linux gives ru_maxrss in units of 1024 bytes.
    return ::getrusage(RUSAGE_CHILDREN, &usage) == 0 ? qint64(usage.ru_maxrss) * 1024 : -1;
}
