#pragma once

#include <QHash>
#include <QString>

// Folders made on Windows, where letter case doesn't tell files apart: "ABERTURA.SCP" and
// "abertura.scp" are one file there. Where a folder made on Linux holds both, the one taken
// is the first in code-point order (upper case before lower), whatever order the folder lists
// them in: the listing, the count, the upload, the download and the game all take the same.

// The key under which names that differ only in letter case meet.
inline QString caseKey(const QString& name) {
    return name.toCaseFolded();
}
// Whether `a` is taken over `b` when both name the same file ignoring case.
inline bool takenOver(const QString& a, const QString& b) {
    return a < b;
}

// The plain files of one folder (as ListFiles takes them), looked up ignoring letter case.
class CaseMatch {
  public:
    explicit CaseMatch(const QString& dir);

    // The folder's own name for a file called `name`: the plain file whose name matches it
    // ignoring case, else `name` itself, which is then remembered as the folder's name for it.
    QString claim(const QString& name);
    // The same, for a look-up that creates nothing.
    QString find(const QString& name) const;

  private:
    QHash<QString, QString> taken_;
};
