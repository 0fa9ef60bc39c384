#pragma once

#include <QString>

// Why the system refused a file operation, in Portuguese, for the texts the user reads: the
// common causes in words of their own, any other error by its number and the system's text.

// The calling thread's last error, read at once: errno on posix, GetLastError() on Windows.
QString lastSystemErrorText();

// An errno value. Posix only.
QString systemErrorText(int errnum);

// A GetLastError() value. Windows only.
QString windowsErrorText(unsigned long code);
