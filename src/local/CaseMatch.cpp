#include "local/CaseMatch.h"

#include <QDir>

#include "local/PlainFiles.h"

CaseMatch::CaseMatch(const QString& dir) {
    const QStringList names = QDir(dir).entryList(plainFiles, QDir::Unsorted);
    for (const QString& name : names) {
        QString& taken = taken_[caseKey(name)];
        if (taken.isEmpty() || takenOver(name, taken)) {
            taken = name;
        }
    }
}

QString CaseMatch::claim(const QString& name) {
    QString& taken = taken_[caseKey(name)];
    if (taken.isEmpty()) {
        taken = name;
    }
    return taken;
}

QString CaseMatch::find(const QString& name) const {
    return taken_.value(caseKey(name), name);
}
