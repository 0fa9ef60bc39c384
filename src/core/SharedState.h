#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Module-level values that live for the whole run. The window owns one; the operations
// read and write it.
struct SharedState {
    QString AppDir;   // the program's folder, ending in the path separator
    QString AppName;  // the program file's name without its last four characters
    QString AdvDir;   // the chosen local adventure folder, ending in "/"; empty when none valid
    QString AdvName;  // the chosen local adventure's name; empty when none valid
    QString LockMark;
    bool LoggedIn = false;
    qint32 LocalTotal = 0;
    qint32 ServerTotal = 0;

    // Scratch of the counting and transfer operations (the hidden lsFiles and Memo1).
    QStringList lsFiles;
    QByteArray Memo1;
};
