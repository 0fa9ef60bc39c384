/*
 * Finds the VmHWM line in Linux's /proc/self/status and turns its kB figure into bytes: 2048 kB
 * becomes 2097152.
 */
#include <QFile>

#include "support/PeakMemory.h"

qint64 peakResidentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
        }
    }
    return -1;
}
