/*
 * Saves, tightens and restores the file size limit together with the SIGXFSZ action, since the
 * signal must be ignored for an oversized write to return an error.
 */
#include <signal.h>
#include <sys/resource.h>

#include "support/ScopedProcessSettings.h"

struct ScopedProcessSettings::FileSizeLimit {
    rlimit limit{};
    struct sigaction signal {};
};

ScopedProcessSettings::FileSizeLimit* ScopedProcessSettings::saveFileSizeLimit() {
    auto* saved = new FileSizeLimit;
    ::getrlimit(RLIMIT_FSIZE, &saved->limit);
    ::sigaction(SIGXFSZ, nullptr, &saved->signal);
    return saved;
}

void ScopedProcessSettings::restoreFileSizeLimit(FileSizeLimit* saved) {
    ::setrlimit(RLIMIT_FSIZE, &saved->limit);
    ::sigaction(SIGXFSZ, &saved->signal, nullptr);
    delete saved;
}

bool ScopedProcessSettings::setFileSizeLimit(qint64 bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    // Only the soft limit changes: an unprivileged process couldn't raise a lowered hard limit
    // again on leaving.
    rlimit tight = fileSize_->limit;
    tight.rlim_cur = rlim_t(bytes);
    return ::sigaction(SIGXFSZ, &ignore, nullptr) == 0 && ::setrlimit(RLIMIT_FSIZE, &tight) == 0;
}
