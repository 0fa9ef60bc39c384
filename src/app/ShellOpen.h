#pragma once

#include <QString>

// The shell's "open" verb: a web address goes to the browser; an executable file is started
// directly, in the process's working folder, with `parameters` split into arguments (never
// through a command line, so no text is read as a command); any other file is opened with the
// desktop's handler for it. Whatever happens is not reported. On Windows the shell's own verb
// (ShellExecuteW) does all of it, with no working folder named and the normal show state.
void openWithShell(const QString& target, const QString& parameters);
