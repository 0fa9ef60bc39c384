#pragma once

#include <QString>
#include <optional>

// Asks for a password on the controlling terminal without echo. Nothing when there is no
// terminal. Reads at most a line of 1024 bytes; the rest of a longer line is dropped.
std::optional<QString> askPassword(const QString& prompt);
