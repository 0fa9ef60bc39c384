#pragma once

#include <QByteArray>
#include <QList>

// Files under names that are bytes, not text: what a folder unpacked on Linux from a zip made
// on Windows holds, and what Qt can neither name nor remove.

// A file written under exactly `path`; true when it was.
bool writeRawFile(const QByteArray& path, const QByteArray& bytes);
// A whole file read; empty when it can't be opened.
QByteArray readRawFile(const QByteArray& path);
// The names in `folder`, but those starting with ".", sorted.
QList<QByteArray> rawNamesIn(const QByteArray& folder);

// Removes the whole tree under `folder` (not the folder itself), whatever its names, so a
// QTemporaryDir can then remove the folder.
void removeRawTree(const QByteArray& folder);
