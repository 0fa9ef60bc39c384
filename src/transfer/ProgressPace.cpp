/*
 * Lets a byte count through once it has grown and the interval since the last has passed.
 */
#include "transfer/ProgressPace.h"

#include "transfer/FileRunner.h"

ProgressPace::ProgressPace() {
    since_.start();
}

bool ProgressPace::due(qint64 bytesSoFar) {
    if (bytesSoFar <= told_ || since_.elapsed() < FileStep::kProgressEveryMs) {
        return false;
    }
    told_ = bytesSoFar;
    since_.restart();
    return true;
}
