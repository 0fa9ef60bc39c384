#pragma once

#include <QString>

// An adventure folder is named as the folder list gives it: a bare name inside the Velmora
// folder. Anything else (a path, "..") must not reach outside it.
inline bool isBareFolderName(const QString& item) {
    return !item.isEmpty() && item != QLatin1String(".") && item != QLatin1String("..") &&
           !item.contains(QLatin1Char('/')) && !item.contains(QLatin1Char('\\')) &&
           !item.contains(QChar(0));
}
