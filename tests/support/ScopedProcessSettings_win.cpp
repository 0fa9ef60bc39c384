#include "support/ScopedProcessSettings.h"

// Windows has no limit on the size of the files a process writes.
struct ScopedProcessSettings::FileSizeLimit {};

ScopedProcessSettings::FileSizeLimit* ScopedProcessSettings::saveFileSizeLimit() {
    return new FileSizeLimit;
}

void ScopedProcessSettings::restoreFileSizeLimit(FileSizeLimit* saved) {
    delete saved;
}

bool ScopedProcessSettings::setFileSizeLimit(qint64 /*bytes*/) {
    return false;
}
