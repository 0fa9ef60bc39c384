#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

// File names as the folder holds them. On posix a name is bytes, and a folder unpacked from a
// zip made on Windows holds names in Windows-1252 bytes, which are not valid UTF-8: Qt's own
// listings leave such names out and Qt can't open them by name. Here a name on disk becomes
// text as UTF-8 when its bytes are valid UTF-8, else as Windows-1252 (which every byte decodes
// in, so such a name is exactly its bytes on the wire), and text becomes the bytes on disk
// again. On Windows a name is UTF-16 text already, and the paths are used as they are.

// The text of a name as the folder holds it.
QString nameFromDisk(const QByteArray& bytes);

// The bytes on disk for `path`: its UTF-8 form, unless only the Windows-1252 form of its last
// part names something, as a name listed by plainFileNames() may. A file that doesn't exist
// yet is named in UTF-8. Posix only.
QByteArray diskPath(const QString& path);

// Opens `file` (not yet open) for reading the file at `path`, named as diskPath() says.
bool openForReading(QFile& file, const QString& path);

// The size of the plain file at `path`, or -1.
qint64 diskFileSize(const QString& path);

// A plain file's size and modification time (nanoseconds since 1970) as the disk gives them
// now; -1 when it is not there.
struct FileStamp {
    qint64 size = -1;
    qint64 modifiedNs = -1;
};
FileStamp stampOf(const QString& path);

// Whether the file at `path` exists and is a plain file, not a link.
bool isPlainFile(const QString& path);

// The plain files (not links, folders or devices) of `folder`, as text, in no set order;
// only those matching `wildcard` ("*" and "?", letter case ignored) when one is given. Names
// starting with "." only when `withHidden`.
QStringList plainFileNames(const QString& folder, const QString& wildcard = {},
                           bool withHidden = false);
