/*
 * Asks Windows for this process's memory counters and returns the peak working set, which needs no
 * conversion, being in bytes.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include "support/PeakMemory.h"

qint64 peakResidentBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
        return -1;
    }
    return qint64(counters.PeakWorkingSetSize);
}
