#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// The account's values from the login reply. Login and Index are read back by later requests.
enum class AccountField { Login, FullName, Email, Index, Vip, Elements, Cda, ValidUntil };

// The four kinds a side's files are counted in.
enum class FileKind { Scripts, Objects, Pictures, Sounds };

// Everything the session's verbs write, for the whole run. A value absent (or an empty
// optional) was never written; a front end shows that as it likes.
struct SessionState {
    QString AppDir;   // the program's folder, ending in the path separator
    QString AppName;  // the program file's name without its last four characters
    QString AdvDir;   // the chosen local adventure folder, ending in "/"; empty when none valid
    QString AdvName;  // the chosen local adventure's name; empty when none valid
    QString LockMark;
    bool LoggedIn = false;
    qint32 LocalTotal = 0;
    qint32 ServerTotal = 0;

    QHash<AccountField, QString> account;
    // The account's adventures, one "name|prefix" line each, in the order the service listed
    // them.
    QStringList catalogue;

    // The local side: the folder's name (empty after a folder that is no adventure), its
    // counts, and whether counting it is offered (only for a valid folder).
    std::optional<QString> localName;
    QHash<FileKind, int> localCounts;
    bool countingOffered = false;

    // The service side: the picked adventure's name and prefix, its counts, and its three
    // lists as the service gave them, first line included.
    std::optional<QString> serverName;
    std::optional<QString> serverPrefix;
    QHash<FileKind, int> serverCounts;
    QStringList scriptList;
    QStringList objectList;
    QStringList mediaList;

    // Scratch of the counting and transfer operations.
    QStringList lsFiles;
    QByteArray Memo1;
};

// Whether a chosen name stands for nothing chosen: never chosen, or cleared.
inline bool nothingChosen(const std::optional<QString>& name) {
    return !name || name->isEmpty();
}
