#pragma once

#include <QString>
#include <optional>

// Asks for a password on the controlling terminal (on Windows the console) without echo.
// Nothing when there is none. Reads at most a line of 1024 bytes (on Windows 1024 UTF-16
// units); the rest of a longer line is dropped.
std::optional<QString> askPassword(const QString& prompt);
