#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

// The small JSON files the program keeps about folders it worked with, under the user's data
// folder (never inside an adventure folder). Each file is named after a hash of its key and
// repeats the key, so a file that turns out to belong to another key is never taken for it.

// The data folder's subfolder for these files: the window's application data folder, which
// the command line shares.
QString recordsFolder();

// A folder as records name it: its canonical path, so the same folder reached by another
// path (a link, "..") is the same; its absolute path while it does not exist.
QString folderKeyOf(const QString& path);

// BLAKE2b-256 of `bytes`.
QByteArray contentHash(const QByteArray& bytes);
// BLAKE2b-256 of a file's bytes, read in pieces; nothing when it can't be read whole.
std::optional<QByteArray> fileHash(const QString& path);

// The path of the file for `key` in `folder`, with the given name suffix.
QString keyedPath(const QString& folder, const QStringList& key, const QString& suffix);
// The object stored for `key`: nothing when the file is missing, unreadable, larger than
// `maxBytes`, not a JSON object, or written for another key.
std::optional<QJsonObject> readKeyed(const QString& path, const QStringList& key, qint64 maxBytes);
// Writes `object` with `key` atomically; false when it can't, the old file left whole. The
// folder is made for the user alone (0700), and the file is the user's alone (0600): the
// records name the user's files and hold their hashes.
bool writeKeyed(const QString& path, const QStringList& key, QJsonObject object);
// The same with the object's other members already JSON text (`"name":value,...`), for a
// record of hundreds of thousands of entries: a QJsonObject takes each in order by inserting
// it, which costs time that grows with the square of their number.
bool writeKeyedMembers(const QString& path, const QStringList& key, const QByteArray& members);
// `text` as a JSON string, quotes included.
QByteArray jsonString(const QString& text);
