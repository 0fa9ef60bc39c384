#pragma once

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

// Follows the files of a folder as they are saved, through the system's change notices
// (QFileSystemWatcher: inotify, on Windows the folder's change notifications) on the folder
// and on each followed file. A file that is new, edited or renamed in is handed
// on once its size and modification time have held still for the settle time, so a file
// still being written is never taken and a burst of saves counts once; a file that left the
// folder is reported. What was in the folder when the watch began counts as handed on. Which
// files are followed is the lister's choice, asked anew at every look; at most kMaxFiles.
// It runs on the event loop of the thread that made it.
class FolderWatch {
  public:
    static constexpr int kMaxFiles = 20000;

    // The names, in `folder` (ending in "/"), of the files to follow, as the folder has them now.
    using Lister = std::function<QStringList()>;

    FolderWatch(QString folder, Lister list, int settleMs);
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Files that held still, by name.
    std::function<void(const QStringList& files)> onSettled;
    std::function<void(const QString& file)> onRemoved;
    // The folder itself went away (false), or came back (true).
    std::function<void(bool present)> onFolder;
    // The lister named more than kMaxFiles; said once.
    std::function<void()> onTooMany;

  private:
    struct Stamp {
        qint64 size = -1;
        qint64 modifiedNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Changing {
        Stamp stamp;
        qint64 since;  // when the stamp was first seen, on clock_
    };

    Stamp stampOf(const QString& file) const;
    QHash<QString, Stamp> look(bool& present);
    void lookSoon(int ms);
    void lookAgain();
    void follow(const QHash<QString, Stamp>& files);

    QString folder_;  // ends in "/"
    QString path_;    // the folder as the watcher names it, without the "/"
    Lister list_;
    int settleMs_;
    QFileSystemWatcher watcher_;
    QTimer next_;
    QElapsedTimer clock_;
    QHash<QString, Stamp> handedOn_;
    QHash<QString, Changing> changing_;
    QSet<QString> unfollowable_;  // paths the watcher refused
    bool present_ = true;
    bool saidTooMany_ = false;
};
