#pragma once

#include <QByteArray>
#include <QString>

class FlushBatch;

// Whole-file reads and writes that fail with a Failure the user can read. Writes are atomic:
// a write that fails leaves the old file whole and no partial file behind. With a batch, the
// flush to disk is left to it (see AtomicFile).
QByteArray readWholeFile(const QString& path);
void writeFileAtomically(const QString& path, const QByteArray& bytes, FlushBatch* batch = nullptr);
// What the user reads when `path` can't be written.
QString writeFailureText(const QString& path, const QString& reason);
