#pragma once

#include <QString>
#include <QStringList>

// Why a name, put unencoded into a request address as the upload puts it, may not reach a
// standard web server intact: one reason per fault found, in Portuguese; empty when none.
// The request is sent as it is either way.
QStringList wireNameProblems(const QString& name);
