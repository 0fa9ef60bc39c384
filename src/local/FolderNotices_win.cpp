// Windows says a folder changed, never that a writer closed a file: a changed file is tried
// instead, and counts as closed once it opens with writers denied.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QSet>
#include <QTimer>

#include "core/DiskNames.h"
#include "core/SystemErrorText.h"
#include "local/FolderNotices.h"

namespace {

// After a file's last change, before it is tried, and between tries while a writer holds it.
constexpr int kSettleMs = 100;
// Files looked at in one listing: as many as the watch follows, and as many made since.
constexpr qsizetype kMaxListed = 40000;

std::wstring native(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

QString withoutSlash(const QString& path) {
    QString bare = path;
    while (bare.size() > 1 &&
           (bare.endsWith(QLatin1Char('/')) || bare.endsWith(QLatin1Char('\\')))) {
        bare.chop(1);
    }
    return bare;
}

// No other writer holds it: opening it with writers denied succeeds.
bool noWriterHolds(const QString& path) {
    // FILE_SHARE_READ alone makes the open fail while another handle has write access. A failure
    // for another reason also reads as held, so tryChanged() keeps the file for its next round.
    const HANDLE handle = CreateFileW(native(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(handle);
    return true;
}

// Turns the watcher's bare signals into notices by comparing folder listings. look() tells
// Removed, Made and Written from the difference between known_ and a fresh listing, and puts the
// new and changed names in changed_; the timer then works through those in tryChanged(), which
// tells Closed.
class WatcherNotices : public FolderNotices {
  public:
    WatcherNotices(QString folder, FolderId id) : folder_(std::move(folder)), id_(id) {
        path_ = withoutSlash(folder_);
        tries_.setInterval(kSettleMs);
        QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, &watcher_,
                         [this] { look(); });
        // A file's new content is not always a change of its folder: each file is watched too.
        QObject::connect(&watcher_, &QFileSystemWatcher::fileChanged, &watcher_,
                         [this] { look(); });
        QObject::connect(&tries_, &QTimer::timeout, &watcher_, [this] { tryChanged(); });
        const QString parent = QFileInfo(path_).absolutePath();
        // The parent's changes are what reveal the folder's return, as the watcher drops a
        // directory that was removed. A root is its own parent and is added once, below.
        if (parent != path_) {
            watcher_.addPath(parent);
        }
        watcher_.addPath(path_);
        // The starting listing is the baseline: files already there give no notice until they
        // change.
        known_ = listed();
        watchFiles();
    }

  private:
    void tell(NoticeKind kind, const QString& file = {}) {
        if (onNotice) {
            onNotice({kind, file});
        }
    }

    QHash<QString, FileStamp> listed() const {
        QHash<QString, FileStamp> files;
        QStringList names = plainFileNames(folder_);
        if (names.size() > kMaxListed) {
            // Names past the limit count as absent from this listing.
            names.resize(kMaxListed);
        }
        for (const QString& name : names) {
            files.insert(name, stampOf(folder_ + name));
        }
        return files;
    }

    // Each file known is watched, and only those.
    void watchFiles() {
        const QStringList watched = watcher_.files();
        QSet<QString> stale(watched.begin(), watched.end());
        QStringList wanted;
        for (auto it = known_.cbegin(); it != known_.cend(); ++it) {
            // remove() is true for a path already watched. With a and b watched, and b and c
            // known, c is added and a stays in stale to be dropped.
            if (!stale.remove(folder_ + it.key())) {
                wanted << folder_ + it.key();
            }
        }
        if (!stale.isEmpty()) {
            watcher_.removePaths(QStringList(stale.begin(), stale.end()));
        }
        if (!wanted.isEmpty()) {
            watcher_.addPaths(wanted);
        }
    }

    void look() {
        const std::optional<FolderId> now = folderIdOf(path_);
        // A missing folder gives no identity, which also differs from id_.
        if (present_ && now != id_) {
            present_ = false;
            // Pending files are forgotten with the folder; a running timer finds the set empty and
            // stops itself.
            changed_.clear();
            tell(NoticeKind::FolderGone);
            return;
        }
        if (!present_) {
            // Windows keeps no word of a deletion here: a real folder with the name is back.
            if (!now) {
                return;
            }
            present_ = true;
            id_ = *now;
            // The watch may have gone with the old folder. It is set before the listing, so that a
            // change made after the listing still signals.
            watcher_.addPath(path_);
            // The new content becomes the baseline without Made notices: whoever gets FolderBack
            // must look at the folder itself.
            known_ = listed();
            watchFiles();
            tell(NoticeKind::FolderBack);
            return;
        }
        const QHash<QString, FileStamp> files = listed();
        // A rename shows as Removed for the old name, then Made for the new one.
        for (auto it = known_.cbegin(); it != known_.cend(); ++it) {
            if (!files.contains(it.key())) {
                changed_.remove(it.key());
                tell(NoticeKind::Removed, it.key());
            }
        }
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            const auto known = known_.constFind(it.key());
            if (known == known_.cend()) {
                tell(NoticeKind::Made, it.key());
            } else if (known->size == it->size && known->modifiedNs == it->modifiedNs) {
                continue;
            } else {
                tell(NoticeKind::Written, it.key());
            }
            changed_.insert(it.key());
        }
        // watchFiles() reads known_, so the new listing goes in first.
        known_ = files;
        watchFiles();
        // A running timer isn't restarted, so steady changes can't keep postponing the tries.
        if (!changed_.isEmpty() && !tries_.isActive()) {
            tries_.start();
        }
    }

    void tryChanged() {
        for (auto it = changed_.begin(); it != changed_.end();) {
            const QString path = folder_ + *it;
            // The file went away or is no longer a plain one; telling Removed is left to look().
            if (!isPlainFile(path)) {
                it = changed_.erase(it);
            } else if (noWriterHolds(path)) {
                tell(NoticeKind::Closed, *it);
                it = changed_.erase(it);
            } else {
                ++it;
            }
        }
        if (changed_.isEmpty()) {
            tries_.stop();
        }
    }

    QString folder_;  // ends in "/"
    QString path_;
    FolderId id_;
    // False from FolderGone until FolderBack.
    bool present_ = true;
    QFileSystemWatcher watcher_;
    QTimer tries_;
    QHash<QString, FileStamp> known_;
    QSet<QString> changed_;  // not yet closed
};

}  // namespace

std::optional<FolderId> folderIdOf(const QString& path) {
    // Access 0 asks for attributes only, and full sharing hinders no other program. Backup
    // semantics are needed to open a folder at all, and the reparse flag opens a link itself
    // rather than its target, so that it can be refused below.
    const HANDLE handle =
        CreateFileW(native(withoutSlash(path)).c_str(), 0,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!known || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return std::nullopt;
    }
    // The index comes in two 32-bit halves: high 1 and low 2 give 0x100000002. The high half is
    // widened first, as a 32-bit value can't be shifted by 32.
    return FolderId{quint64(info.dwVolumeSerialNumber),
                    (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

int FolderNotices::settleMs() {
    return kSettleMs;
}

std::unique_ptr<FolderNotices> followFolder(const QString& folder, QString& why) {
    const std::optional<FolderId> id = folderIdOf(folder);
    if (!id) {
        why = windowsErrorText(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    return std::make_unique<WatcherNotices>(folder, *id);
}
