#pragma once

#include <QByteArray>
#include <QString>

// Whole-file reads and writes that fail with a Failure the user can read. Writes are atomic:
// a write that fails leaves the old file whole and no partial file behind. `syncNow` false
// leaves the flush to disk to the caller (see syncFileSystemOf).
QByteArray readWholeFile(const QString& path);
void writeFileAtomically(const QString& path, const QByteArray& bytes, bool syncNow = true);
// What the user reads when `path` can't be written.
QString writeFailureText(const QString& path, const QString& reason);
