#pragma once

// Both programs may hold a password from start to end (typed, remembered, or from the
// environment), and a core dump would write every copy of it to disk, where any reader of
// the dump finds it. Called first thing in main(): no core file, and on Linux no dump nor
// another user's debugger at all (the process is not dumpable).
void keepPasswordsOutOfCoreDumps();
