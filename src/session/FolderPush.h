#pragma once

#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "local/FolderNotices.h"
#include "session/PushPolicy.h"
#include "session/Session.h"

// Whether the upload sends a file of this name from its folder, whose definitions file is
// `definitions`: the definitions file and the files of the upload's extensions (any letter
// case), never a hidden one.
bool uploadedName(const QString& file, const QString& definitions);

// What the watch tells its front end, in the order it happens.
class FolderPushEvents {
  public:
    virtual ~FolderPushEvents() = default;
    // The service could not be reached (once, until it answers again), and why.
    virtual void unreachable(const QString& why) = 0;
    virtual void reachableAgain() = 0;
    // The folder holds `files` adventure files, more than are followed; `leftOut` are not.
    virtual void tooMany(int files, int leftOut) = 0;
    // What changed since the last push and goes now: at the start (`atStart`), and when the
    // folder came back or notices were lost.
    virtual void caughtUp(int files, bool atStart) = 0;
    // The folder is followed from now on; once.
    virtual void watching() = 0;
    // A file the service answered.
    virtual void sent(const FileEvent& file) = 0;
    // A file that failed while the service answered others: it waits no more.
    virtual void notSent(const QString& file, const QString& why) = 0;
    // A followed file that left the folder: reported, never sent.
    virtual void deleted(const QString& file) = 0;
    virtual void folderGone() = 0;
    virtual void folderBack() = 0;
};

// The watch, once the session's two sides can be chosen: every adventure file whose writer is
// done goes to the service as the full upload sends it (Session::upload with just those files),
// when PushPolicy says. At the start it first sends what changed since the last push
// (Session::changedFiles), as `upload --changed` would. The service away, at the start or
// later, files wait and the next try comes after the back-off. It runs on the event loop of
// the thread that made it, until stop.
class FolderPush {
  public:
    // Logs in and chooses both sides, anew at each try: the reason the service could not be
    // reached, or none. Anything it throws ends the watch.
    using Connect = std::function<std::optional<QString>()>;
    // Starts following a folder (followFolder, or a test's own notices); none, with why, when
    // it can't.
    using Follow = std::function<std::unique_ptr<FolderNotices>(const QString&, QString&)>;

    FolderPush(Session& session, FolderPushEvents& events, Connect connect,
               Follow follow = followFolder);
    ~FolderPush();
    FolderPush(const FolderPush&) = delete;
    FolderPush& operator=(const FolderPush&) = delete;

    // Starts once the event loop runs.
    void start();
    // The session's front end hands on each file a transfer finished.
    void heard(const FileEvent& file);

    // Called once the watch can't go on: a stop was asked, or a failure that is not the
    // service's absence (rethrown by rethrow()).
    std::function<void()> onEnd;
    void rethrow() const;

  private:
    qint64 now() const { return clock_.elapsed(); }
    void guarded(const std::function<void()>& step);
    void tryConnect();
    void followAndCatchUp(bool atStart);
    void notice(const FolderNotice& notice);
    void schedule();
    void push();
    void send(const QStringList& files);
    void sendEachAlone(const QSet<QString>& chosen, int answeredBefore);
    Session::FileChoice choiceOf(const QSet<QString>& files) const;
    bool folderStillThere();
    void end(std::exception_ptr failure);

    Session& session_;
    FolderPushEvents& events_;
    Connect connect_;
    Follow follow_;
    PushPolicy policy_;
    Backoff connectBackoff_;
    std::unique_ptr<FolderNotices> notices_;
    std::optional<FolderId> folderId_;
    QString definitionsName_;
    QElapsedTimer clock_;
    QTimer next_;
    QTimer reconnect_;
    QSet<QString> answeredNow_;  // in the try under way
    int answered_ = 0;           // files the service answered, ever
    bool present_ = true;
    bool saidUnreachable_ = false;
    bool saidTooMany_ = false;
    bool ended_ = false;
    std::exception_ptr failure_;
};
