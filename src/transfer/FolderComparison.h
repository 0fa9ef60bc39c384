#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "transfer/ItemKind.h"

// The two sides of an adventure file by file: scripts and objects by name, media by file
// name.
enum class Presence { LocalOnly, ServerOnly, Both };

struct FileEntry {
    ItemKind kind;      // never the definitions file
    QString name;       // as the service names it
    QString localFile;  // the file in the folder; empty when only on the service
    Presence where;
    std::optional<bool> differs;  // known only once both copies were compared
};

// What each side holds: local file names as the folder lists them, service names as its
// lists give them (lines after the status line).
struct SideLists {
    QStringList scripts;
    QStringList objects;
    QStringList media;
};

// Local scripts, objects and media files of a folder (ending in "/").
SideLists localSide(const QString& advDir);
// Every file of either side, by kind, then by name.
QList<FileEntry> compareSides(const SideLists& local, const SideLists& server);
