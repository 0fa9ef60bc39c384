#include "local/ListFiles.h"

#include <QHash>

#include "core/DiskNames.h"
#include "local/CaseMatch.h"

QStringList ListFiles(const QString& pattern) {
    const qsizetype slash = pattern.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || slash + 1 == pattern.size()) {
        return {};
    }
    const QStringList found = plainFileNames(pattern.left(slash + 1), pattern.mid(slash + 1));
    // Names that differ only in letter case are one file, listed where the first of them is.
    QStringList names;
    QHash<QString, qsizetype> listedAt;
    for (const QString& name : found) {
        const auto at = listedAt.constFind(caseKey(name));
        if (at == listedAt.constEnd()) {
            listedAt.insert(caseKey(name), names.size());
            names << name;
        } else if (takenOver(name, names.at(*at))) {
            names[*at] = name;
        }
    }
    return names;
}
