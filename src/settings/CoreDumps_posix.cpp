#include "settings/CoreDumps.h"

#include <sys/resource.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

void keepPasswordsOutOfCoreDumps() {
    // The limit alone is not enough on Linux: a core_pattern that pipes to a handler ignores it.
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
#ifdef __linux__
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}
