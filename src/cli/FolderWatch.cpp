#include "cli/FolderWatch.h"

#include <QFileInfo>
#include <QSet>

#include "core/DiskNames.h"

namespace {
// A burst of events is looked at once, this long after its first.
constexpr int kGatherMs = 50;
// How often a changing file is looked at until it holds still.
constexpr int kRecheckMs = 100;
}  // namespace

FolderWatch::FolderWatch(QString folder, Lister list, int settleMs)
    : folder_(std::move(folder)), list_(std::move(list)), settleMs_(settleMs) {
    path_ = folder_.endsWith(QLatin1Char('/')) ? folder_.chopped(1) : folder_;
    next_.setSingleShot(true);
    QObject::connect(&next_, &QTimer::timeout, &watcher_, [this] { lookAgain(); });
    QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, &watcher_,
                     [this] { lookSoon(kGatherMs); });
    QObject::connect(&watcher_, &QFileSystemWatcher::fileChanged, &watcher_,
                     [this] { lookSoon(kGatherMs); });
    clock_.start();
    // The folder's parent too, so a folder that goes away is seen coming back.
    const QString parent = QFileInfo(path_).absolutePath();
    if (parent != path_) {
        watcher_.addPath(parent);
    }
    watcher_.addPath(path_);
    handedOn_ = look(present_);
    follow(handedOn_);
}

FolderWatch::Stamp FolderWatch::stampOf(const QString& file) const {
    const FileStamp stamp = ::stampOf(folder_ + file);
    if (stamp.size < 0) {
        return {};
    }
    return {stamp.size, stamp.modifiedNs};
}

// The followed files as they are now; none, and `present` false, when the folder is gone.
QHash<QString, FolderWatch::Stamp> FolderWatch::look(bool& present) {
    QHash<QString, Stamp> files;
    present = QFileInfo(path_).isDir();
    if (!present) {
        return files;
    }
    QStringList names = list_();
    if (names.size() > kMaxFiles) {
        names.resize(kMaxFiles);
        if (!saidTooMany_ && onTooMany) {
            onTooMany();
        }
        saidTooMany_ = true;
    }
    for (const QString& name : names) {
        const Stamp stamp = stampOf(name);
        if (stamp.size >= 0) {
            files.insert(name, stamp);
        }
    }
    return files;
}

void FolderWatch::lookSoon(int ms) {
    if (!next_.isActive() || next_.remainingTime() > ms) {
        next_.start(ms);
    }
}

// A watch follows an inode: a file replaced by a rename, or gone, is followed again by name.
void FolderWatch::follow(const QHash<QString, Stamp>& files) {
    if (!watcher_.directories().contains(path_) && present_) {
        watcher_.addPath(path_);
    }
    const QStringList followed = watcher_.files();
    QSet<QString> stale(followed.begin(), followed.end());
    QStringList wanted;
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString path = folder_ + it.key();
        if (!stale.remove(path) && !unfollowable_.contains(path)) {
            wanted << path;
        }
    }
    if (!stale.isEmpty()) {
        watcher_.removePaths(QStringList(stale.begin(), stale.end()));
    }
    // A file the watcher can't follow (inotify's watches all taken, a name not in UTF-8) is
    // seen through the folder's own events only, and not asked for again while it is there.
    unfollowable_.removeIf(
        [&](const QString& path) { return !files.contains(path.mid(folder_.size())); });
    if (!wanted.isEmpty()) {
        for (const QString& path : watcher_.addPaths(wanted)) {
            unfollowable_.insert(path);
        }
    }
}

void FolderWatch::lookAgain() {
    bool present = false;
    const QHash<QString, Stamp> now = look(present);
    const bool cameBack = present && !present_;
    if (present != present_) {
        present_ = present;
        if (onFolder) {
            onFolder(present);
        }
    }
    if (!present) {
        // What was handed on stays known, so a folder put back as it was sends nothing.
        changing_.clear();
        return;
    }

    QStringList removed;
    for (auto it = handedOn_.begin(); it != handedOn_.end();) {
        if (now.contains(it.key())) {
            ++it;
        } else {
            removed << it.key();
            it = handedOn_.erase(it);
        }
    }
    changing_.removeIf(
        [&](QHash<QString, Changing>::iterator entry) { return !now.contains(entry.key()); });

    const qint64 at = clock_.elapsed();
    QStringList settled;
    for (auto it = now.begin(); it != now.end(); ++it) {
        const auto known = handedOn_.constFind(it.key());
        if (known != handedOn_.cend() && *known == it.value()) {
            changing_.remove(it.key());
            continue;
        }
        const auto seen = changing_.find(it.key());
        if (seen == changing_.end()) {
            changing_.insert(it.key(), {it.value(), at});
        } else if (seen->stamp != it.value()) {
            *seen = {it.value(), at};
        } else if (at - seen->since >= settleMs_) {
            settled << it.key();
            handedOn_.insert(it.key(), it.value());
            changing_.erase(seen);
        }
    }
    follow(now);
    // A file made between this look and the folder's watch would otherwise go unseen.
    if (!changing_.isEmpty() || cameBack) {
        lookSoon(kRecheckMs);
    }

    removed.sort();
    for (const QString& file : removed) {
        if (onRemoved) {
            onRemoved(file);
        }
    }
    if (!settled.isEmpty() && onSettled) {
        settled.sort();
        onSettled(settled);
    }
}
