#pragma once

#include <QString>
#include <optional>

// The definitions file of the adventure `advName` in `advDir` (ending in "/"): the plain file
// named advName + ".ini" if there is one, else one whose name differs only in letter case
// (folders made on Windows, where case doesn't count). Nothing when there is none.
std::optional<QString> findDefinitionsFile(const QString& advDir, const QString& advName);

// The file the upload reads and the download replaces: the existing definitions file, else
// advDir + advName + ".ini", which a download creates.
QString definitionsPath(const QString& advDir, const QString& advName);
