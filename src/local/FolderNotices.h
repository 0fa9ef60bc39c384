#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

// What happened in a followed folder, as the system tells it.
enum class NoticeKind {
    Made,        // a new name in the folder; a writer may still hold the file
    Written,     // a writer changed the file and may still hold it
    Closed,      // the file is whole: its writer is done, or it was renamed in
    Removed,     // the name left the folder
    FolderGone,  // the folder itself went away, or another one took its name
    FolderBack,  // the folder followed is there again (file: empty)
    Lost,        // notices were lost: the folder must be looked at whole
};

struct FolderNotice {
    NoticeKind kind;
    QString file;  // a bare name in the folder; empty for the folder's own notices
};

// Which folder a path names, by identity (device and inode; on Windows, the volume and the
// file index), so that a folder replaced by another one, or by a link, is not taken for it.
struct FolderId {
    quint64 device = 0;
    quint64 index = 0;
    bool operator==(const FolderId&) const = default;
};
// The identity of the folder at `path`; none when it is missing or not a real folder (a link).
std::optional<FolderId> folderIdOf(const QString& path);

// Follows one folder by identity, on the event loop of the thread that made it, and tells
// each notice as it comes. Linux: inotify (a file is Closed on its writer's close or on being
// renamed in). Windows: the folder's change notifications; a changed file is Closed once it
// can be opened with no other writer holding it, a short while after its last change.
class FolderNotices {
  public:
    virtual ~FolderNotices() = default;
    std::function<void(const FolderNotice&)> onNotice;

    // What the Windows twin waits after a file's last change before trying it; 0 where the
    // system says when a writer closes a file.
    static int settleMs();
};

// Starts following `folder` (ending in "/"), which is there now; none when the system
// refuses, with its reason in `why`.
std::unique_ptr<FolderNotices> followFolder(const QString& folder, QString& why);
