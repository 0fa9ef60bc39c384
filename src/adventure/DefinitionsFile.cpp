/*
 * Joins its arguments unchecked: "/adv/" and "casa" give "/adv/casa.ini".
 */
#include "adventure/DefinitionsFile.h"

QString definitionsPath(const QString& advDir, const QString& advName) {
    return advDir + advName + QStringLiteral(".ini");
}
