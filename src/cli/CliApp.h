#pragma once

#include <QStringList>

// The whole program behind main(): parses `arguments` (the program's name first), runs the
// command and returns the exit status.
int runCli(const QStringList& arguments);
