#pragma once

#include <QString>
#include <optional>

// An environment variable read once, then gone from the process: unset, so no program
// started later (the browser of open-page) inherits it, and its bytes wiped from where the
// process keeps its environment, which other programs of the user can read for the whole run
// (/proc/PID/environ on Linux). Nothing when it is not set.
std::optional<QString> takeSecretVariable(const char* name);
