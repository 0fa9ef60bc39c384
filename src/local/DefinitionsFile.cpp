/*
 * Finds an adventure's definitions file by exact name, then by a scan ignoring case, else gives
 * the exact name for a file still to be made.
 */
#include "local/DefinitionsFile.h"

#include "core/DiskNames.h"

std::optional<QString> findDefinitionsFile(const QString& advDir, const QString& advName) {
    const QString wanted = advName + QStringLiteral(".ini");
    if (isPlainFile(advDir + wanted)) {
        return advDir + wanted;
    }
    QStringList names = plainFileNames(advDir, {}, true);
    // Sorted, so "A.INI" wins over "a.ini" in whatever order the folder lists them.
    names.sort();
    for (const QString& name : names) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0) {
            return advDir + name;
        }
    }
    return std::nullopt;
}

QString definitionsPath(const QString& advDir, const QString& advName) {
    return findDefinitionsFile(advDir, advName).value_or(advDir + advName + QStringLiteral(".ini"));
}
