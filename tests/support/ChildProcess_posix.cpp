#include <signal.h>
#include <sys/resource.h>

#include <QFile>

#include "support/ChildProcess.h"

bool interruptChild(qint64 pid) {
    return ::kill(pid_t(pid), SIGINT) == 0;
}

std::optional<QByteArray> commandLineOf(qint64 pid) {
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return cmdline.readAll();
}

std::optional<qint64> largestChildPeak() {
    rusage usage{};
    return ::getrusage(RUSAGE_CHILDREN, &usage) == 0 ? qint64(usage.ru_maxrss) * 1024 : -1;
}
