#pragma once

#include <QString>
#include <QStringList>

// The plain files in a folder whose names match a wildcard pattern ("/dir/*.scp"): no
// folders, no hidden files, no symbolic links; the extension is matched ignoring letter
// case. Unsorted, in the order the folder lists them; of names that differ only in letter case
// one is listed (see CaseMatch.h). A missing folder gives an empty list,
// and so does a pattern without a folder, so the working folder is never listed by accident.
QStringList ListFiles(const QString& pattern);
