/*
 * Indexes a folder's plain files by case-folded name, so that names differing only in case resolve
 * to one spelling.
 */
#include "local/CaseMatch.h"

#include "core/DiskNames.h"

CaseMatch::CaseMatch(const QString& dir) {
    const QStringList names = plainFileNames(dir);
    for (const QString& name : names) {
        QString& taken = taken_[caseKey(name)];
        if (taken.isEmpty() || takenOver(name, taken)) {
            taken = name;
        }
    }
}

QString CaseMatch::claim(const QString& name) {
    // An unknown key gets an empty entry here, so empty means unclaimed.
    QString& taken = taken_[caseKey(name)];
    if (taken.isEmpty()) {
        taken = name;
    }
    return taken;
}

QString CaseMatch::find(const QString& name) const {
    return taken_.value(caseKey(name), name);
}
