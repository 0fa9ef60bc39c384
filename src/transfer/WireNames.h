#pragma once

#include <QString>
#include <QStringList>

// Why a name, put unencoded into a request address as the upload puts it, may not reach a
// standard web server intact: one reason per fault found, in Portuguese; empty when none.
// The request is sent as it is either way.
QStringList wireNameProblems(const QString& name);

// Whether Windows-1252 holds every character of `name`, so it reaches the service as it is.
bool holdsInWin1252(const QString& name);

// What an upload says of a file it did not send because its name is not of that kind.
inline const QString kUnsendableName =
    QStringLiteral("não enviado: o nome tem caracteres fora do Windows-1252");
