// inotify, read directly: only it says when a writer closes a file.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QByteArray>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include "core/DiskNames.h"
#include "core/SystemErrorText.h"
#include "local/FolderNotices.h"

namespace {

constexpr uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_MOVED_TO |
                                   IN_MOVED_FROM | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF |
                                   IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;
// In the folder above: its name taken by something else, or given back.
constexpr uint32_t kParentEvents = IN_CREATE | IN_MOVED_TO | IN_ONLYDIR;
// Reads of the notices' queue in one turn of the event loop, so a writer that never pauses
// can't hold it.
constexpr int kReadsPerTurn = 16;

QByteArray withoutSlash(const QString& path) {
    QByteArray bytes = diskPath(path);
    while (bytes.size() > 1 && bytes.endsWith('/')) {
        bytes.chop(1);
    }
    return bytes;
}

std::optional<FolderId> folderIdAt(const QByteArray& path) {
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return std::nullopt;
    }
    return FolderId{quint64(info.st_dev), quint64(info.st_ino)};
}

class InotifyNotices : public FolderNotices {
  public:
    InotifyNotices(int fd, QByteArray folder, FolderId id)
        : fd_(fd), folder_(std::move(folder)), id_(id), reader_(fd, QSocketNotifier::Read) {
        const qsizetype slash = folder_.lastIndexOf('/');
        parent_ = slash > 0 ? folder_.left(slash) : QByteArray("/");
        name_ = folder_.mid(slash + 1);
        QObject::connect(&reader_, &QSocketNotifier::activated, &reader_, [this] { readAll(); });
    }
    ~InotifyNotices() override { ::close(fd_); }
    InotifyNotices(const InotifyNotices&) = delete;
    InotifyNotices& operator=(const InotifyNotices&) = delete;

    bool start(QString& why) {
        folderWatch_ = ::inotify_add_watch(fd_, folder_.constData(), kFolderEvents);
        if (folderWatch_ < 0) {
            why = lastSystemErrorText();
            return false;
        }
        // Another folder may have taken the name between the look and the watch.
        if (folderIdAt(folder_) != id_) {
            why = systemErrorText(ENOENT);
            return false;
        }
        parentWatch_ = ::inotify_add_watch(fd_, parent_.constData(), kParentEvents);
        return true;
    }

  private:
    void tell(NoticeKind kind, const QString& file = {}) {
        if (onNotice) {
            onNotice({kind, file});
        }
    }

    void readAll() {
        alignas(inotify_event) char buffer[64 * 1024];
        for (int round = 0; round < kReadsPerTurn; ++round) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got <= 0) {
                return;
            }
            for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
                inotify_event event{};
                std::memcpy(&event, buffer + at, sizeof event);
                const char* name = buffer + at + sizeof event;
                const QByteArray bytes = event.len > 0 ? QByteArray(name) : QByteArray();
                at += ssize_t(sizeof event) + event.len;
                take(event, bytes);
            }
        }
    }

    void take(const inotify_event& event, const QByteArray& name) {
        if ((event.mask & IN_Q_OVERFLOW) != 0) {
            tell(NoticeKind::Lost);
            return;
        }
        if (event.wd == parentWatch_ && parentWatch_ >= 0) {
            if (name == name_) {
                lookAtName();
            }
            return;
        }
        if (event.wd != folderWatch_ || folderWatch_ < 0) {
            return;
        }
        if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0) {
            gone((event.mask & IN_DELETE_SELF) != 0);
            return;
        }
        if (name.isEmpty() || (event.mask & IN_ISDIR) != 0) {
            return;
        }
        const QString file = nameFromDisk(name);
        if ((event.mask & IN_CREATE) != 0) {
            tell(NoticeKind::Made, file);
        }
        if ((event.mask & IN_MODIFY) != 0) {
            tell(NoticeKind::Written, file);
        }
        if ((event.mask & IN_MOVED_TO) != 0) {
            tell(NoticeKind::Made, file);
            tell(NoticeKind::Closed, file);
        }
        if ((event.mask & IN_CLOSE_WRITE) != 0) {
            tell(NoticeKind::Closed, file);
        }
        if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
            tell(NoticeKind::Removed, file);
        }
    }

    void gone(bool deleted) {
        ::inotify_rm_watch(fd_, folderWatch_);
        folderWatch_ = -1;
        deleted_ = deleted;
        tell(NoticeKind::FolderGone);
        // It may be back already, under the same name.
        lookAtName();
    }

    // Something new has the folder's name. While the folder is followed, one that is not it
    // means the folder went away; once gone, the folder is back when it is the same one
    // again, or, where the old one was deleted, a new real folder (never a link).
    void lookAtName() {
        const std::optional<FolderId> now = folderIdAt(folder_);
        if (folderWatch_ >= 0) {
            if (now != id_) {
                gone(false);
            }
            return;
        }
        if (!now || (*now != id_ && !deleted_)) {
            return;
        }
        const int watch = ::inotify_add_watch(fd_, folder_.constData(), kFolderEvents);
        if (watch < 0) {
            return;
        }
        if (folderIdAt(folder_) != now) {
            ::inotify_rm_watch(fd_, watch);
            return;
        }
        folderWatch_ = watch;
        id_ = *now;
        tell(NoticeKind::FolderBack);
    }

    int fd_;
    QByteArray folder_;  // on disk, without the last "/"
    QByteArray parent_;
    QByteArray name_;
    FolderId id_;
    bool deleted_ = false;
    int folderWatch_ = -1;
    int parentWatch_ = -1;
    QSocketNotifier reader_;
};

}  // namespace

std::optional<FolderId> folderIdOf(const QString& path) {
    return folderIdAt(withoutSlash(path));
}

int FolderNotices::settleMs() {
    return 0;
}

std::unique_ptr<FolderNotices> followFolder(const QString& folder, QString& why) {
    const std::optional<FolderId> id = folderIdOf(folder);
    if (!id) {
        why = systemErrorText(ENOENT);
        return nullptr;
    }
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        why = lastSystemErrorText();
        return nullptr;
    }
    auto notices = std::make_unique<InotifyNotices>(fd, withoutSlash(folder), *id);
    if (!notices->start(why)) {
        return nullptr;
    }
    return notices;
}
