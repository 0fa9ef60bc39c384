/*
 * Answers every child process call with false or nothing, without looking at the process id.
 */
#include "support/ChildProcess.h"

bool interruptChild(qint64 /*pid*/) {
    return false;
}

std::optional<QByteArray> commandLineOf(qint64 /*pid*/) {
    return std::nullopt;
}

std::optional<QByteArray> environmentOf(qint64 /*pid*/) {
    return std::nullopt;
}

std::optional<qint64> largestChildPeak() {
    return std::nullopt;
}
