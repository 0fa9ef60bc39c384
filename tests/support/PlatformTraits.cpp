/*
 * Checks names by folding them to lower case, so "A.txt" and "a.txt" clash wherever names don't
 * behave as on Linux.
 */
#include "support/PlatformTraits.h"

#include <QSet>
#include <QStringList>

bool folderCanHold(const QStringList& names) {
    if (namesAsLinuxHasThem()) {
        return true;
    }
    QSet<QString> folded;
    for (const QString& name : names) {
        if (name.contains(QLatin1Char('\\')) || folded.contains(name.toLower())) {
            return false;
        }
        folded.insert(name.toLower());
    }
    return true;
}
