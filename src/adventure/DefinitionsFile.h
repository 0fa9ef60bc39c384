#pragma once

#include <QString>

// The definitions file of the adventure in `advDir` (ending in "/"): advName + ".ini".
QString definitionsPath(const QString& advDir, const QString& advName);
