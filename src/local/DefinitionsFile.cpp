#include "local/DefinitionsFile.h"

#include <QDir>
#include <QFileInfo>

#include "local/PlainFiles.h"

std::optional<QString> findDefinitionsFile(const QString& advDir, const QString& advName) {
    const QString wanted = advName + QStringLiteral(".ini");
    const QFileInfo exact(advDir + wanted);
    if (exact.isFile() && !exact.isSymLink()) {
        return advDir + wanted;
    }
    const QStringList names = QDir(advDir).entryList(plainFiles | QDir::Hidden, QDir::Name);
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
