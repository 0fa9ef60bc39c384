#pragma once

#include <QString>

// Why the system refused a file operation, in Portuguese, for the texts the user reads: the
// common causes in words of their own, any other error by its number and the system's text.
QString systemErrorText(int errnum);
