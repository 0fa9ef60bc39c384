#include "settings/CoreDumps.h"

// Windows writes a user process's memory to disk only where the machine was set up to (the
// error reporting's LocalDumps); a program cannot turn that off for itself.
void keepPasswordsOutOfCoreDumps() {}
