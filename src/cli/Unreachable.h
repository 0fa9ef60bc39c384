#pragma once

#include <QString>

#include "cli/ExitCode.h"

class Failure;

// A text that says the service was not reached, followed by where (the service's address)
// and, when known, why: "TEXT (ADDRESS: WHY)".
QString unreachableText(const QString& text, const QString& why);

// How a failure out of the core ends a command: exit 3, and for a connection that was not
// made, where and why; for a file's request (FileFailure), which file, where and why.
CommandStop stopFor(const Failure& failure);
