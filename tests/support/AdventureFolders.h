#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs the demo generator: makes `appDir`/`name`/ with the given extra options. True when it
// succeeded.
bool makeDemoAdventure(const QString& appDir, const QString& name, const QStringList& options = {});

// A folder `appDir`/`name`/ holding only an empty definitions file: a valid, empty adventure.
bool makeEmptyAdventure(const QString& appDir, const QString& name);

// Writes `size` bytes of a deterministic pattern, in pieces.
bool writePatternFile(const QString& path, qint64 size, quint32 seed);

// Plain files of a folder by name, sorted.
QStringList filesIn(const QString& dir);

// A whole file written, or read (empty when it can't be opened).
bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
