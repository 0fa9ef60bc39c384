#include "session/FolderPush.h"

#include <QFileInfo>
#include <algorithm>

#include "core/DiskNames.h"
#include "core/Failure.h"
#include "core/StopRequest.h"
#include "local/DefinitionsFile.h"
#include "transfer/TransferStages.h"

FolderPush::FolderPush(Session& session, FolderPushEvents& events, Connect connect, Follow follow)
    : session_(session),
      events_(events),
      connect_(std::move(connect)),
      follow_(std::move(follow)),
      policy_(FolderNotices::settleMs()) {
    next_.setSingleShot(true);
    reconnect_.setSingleShot(true);
    QObject::connect(&next_, &QTimer::timeout, &next_, [this] { guarded([this] { push(); }); });
    QObject::connect(&reconnect_, &QTimer::timeout, &reconnect_,
                     [this] { guarded([this] { tryConnect(); }); });
    clock_.start();
}

FolderPush::~FolderPush() = default;

void FolderPush::start() {
    reconnect_.start(0);
}

void FolderPush::rethrow() const {
    if (failure_) {
        std::rethrow_exception(failure_);
    }
}

// Nothing thrown here may reach the event loop: it ends the watch, and the caller rethrows it.
void FolderPush::guarded(const std::function<void()>& step) {
    if (ended_) {
        return;
    }
    try {
        step();
    } catch (const TransferStopped&) {
        end(nullptr);
    } catch (...) {
        end(std::current_exception());
    }
}

void FolderPush::end(std::exception_ptr failure) {
    ended_ = true;
    failure_ = std::move(failure);
    next_.stop();
    reconnect_.stop();
    if (onEnd) {
        onEnd();
    }
}

bool uploadedName(const QString& file, const QString& definitions) {
    if (file == definitions) {
        return true;
    }
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    if (file.startsWith(QLatin1Char('.')) || dot < 0) {
        return false;
    }
    const QString extension = file.mid(dot + 1);
    return std::any_of(
        uploadStages().begin(), uploadStages().end(), [&extension](const UploadStage& stage) {
            return stage.extension != nullptr &&
                   extension.compare(QLatin1String(stage.extension), Qt::CaseInsensitive) == 0;
        });
}

void FolderPush::tryConnect() {
    if (const std::optional<QString> why = connect_()) {
        if (!saidUnreachable_) {
            events_.unreachable(*why);
        }
        saidUnreachable_ = true;
        reconnect_.start(connectBackoff_.next());
        return;
    }
    if (saidUnreachable_) {
        events_.reachableAgain();
    }
    saidUnreachable_ = false;
    const QString folder = session_.state().AdvDir;
    // The folder as it is now is the one followed from here on.
    folderId_ = folderIdOf(folder);
    QString why;
    notices_ = follow_(folder, why);
    if (!notices_) {
        throw Failure(QStringLiteral("Não foi possível observar a pasta %1: %2").arg(folder, why));
    }
    definitionsName_ = QFileInfo(definitionsPath(folder, session_.state().AdvName)).fileName();
    notices_->onNotice = [this](const FolderNotice& notice) {
        guarded([this, &notice] { this->notice(notice); });
    };
    followAndCatchUp(true);
    events_.watching();
    schedule();
}

// What the folder holds is followed, and what differs from the last push goes.
void FolderPush::followAndCatchUp(bool atStart) {
    QStringList names;
    for (const PlannedFile& planned : session_.uploadPlan()) {
        names << planned.file;
    }
    const int leftOut = policy_.follow(names);
    if (leftOut > 0 && !saidTooMany_) {
        events_.tooMany(int(names.size()), leftOut);
        saidTooMany_ = true;
    }
    const Changes changes = session_.changedFiles();
    QStringList catchUp;
    for (const QString& file : changes.files) {
        if (policy_.follows(file) && isPlainFile(session_.state().AdvDir + file)) {
            catchUp << file;
        }
    }
    events_.caughtUp(int(catchUp.size()), atStart);
    const qint64 at = now();
    for (const QString& file : catchUp) {
        policy_.closed(file, at);
    }
}

void FolderPush::notice(const FolderNotice& notice) {
    const qint64 at = now();
    switch (notice.kind) {
        case NoticeKind::Made:
            if (uploadedName(notice.file, definitionsName_)) {
                policy_.made(notice.file, at);
            }
            break;
        case NoticeKind::Written:
            policy_.written(notice.file, at);
            break;
        case NoticeKind::Closed:
            policy_.closed(notice.file, at);
            break;
        case NoticeKind::Removed:
            policy_.removed(notice.file, at);
            break;
        case NoticeKind::FolderGone:
            if (present_) {
                present_ = false;
                events_.folderGone();
            }
            break;
        case NoticeKind::FolderBack:
            present_ = true;
            folderId_ = folderIdOf(session_.state().AdvDir);
            events_.folderBack();
            followAndCatchUp(false);
            break;
        case NoticeKind::Lost:
            followAndCatchUp(false);
            break;
    }
    schedule();
}

void FolderPush::schedule() {
    const qint64 at = policy_.nextAt();
    if (at < 0) {
        next_.stop();
        return;
    }
    next_.start(int(std::clamp<qint64>(at - now(), 0, Backoff::kLastMs)));
}

// The folder as followed, never another that took its name: what that one holds stays
// unsent.
bool FolderPush::folderStillThere() {
    if (present_ && folderIdOf(session_.state().AdvDir) != folderId_) {
        present_ = false;
        events_.folderGone();
    }
    return present_;
}

void FolderPush::push() {
    const PushPolicy::Due due = policy_.take(now());
    const bool there = folderStillThere();
    for (const QString& file : due.deleted) {
        // Back under the same name, letter case and all, it never left.
        if (there && !isPlainFile(session_.state().AdvDir + file)) {
            events_.deleted(file);
        }
    }
    if (there && !due.send.isEmpty()) {
        send(due.send);
    }
    schedule();
}

// Only what is still there: the definitions file is planned even when missing.
Session::FileChoice FolderPush::choiceOf(const QSet<QString>& files) const {
    return [files, folder = session_.state().AdvDir](const QString& file) {
        return files.contains(file) && isPlainFile(folder + file);
    };
}

void FolderPush::heard(const FileEvent& file) {
    ++answered_;
    answeredNow_.insert(file.file);
    events_.sent(file);
}

void FolderPush::send(const QStringList& files) {
    const QSet<QString> chosen(files.begin(), files.end());
    const int answeredBefore = answered_;
    answeredNow_.clear();
    try {
        try {
            session_.upload(choiceOf(chosen));
        } catch (const Failure&) {
            // One file the service can't take must not hold the others back.
            if (chosen.size() < 2 && answered_ == answeredBefore) {
                throw;
            }
            sendEachAlone(chosen, answeredBefore);
        }
    } catch (const Failure& failure) {
        QStringList unanswered;
        for (const QString& file : files) {
            if (!answeredNow_.contains(file)) {
                unanswered << file;
            }
        }
        policy_.putBack(unanswered, now());
        if (!saidUnreachable_) {
            events_.unreachable(failure.text());
        }
        saidUnreachable_ = true;
        policy_.unreachable(now());
        return;
    }
    if (saidUnreachable_) {
        events_.reachableAgain();
    }
    saidUnreachable_ = false;
    policy_.answered();
    // A file chosen and not answered left the folder, or its stage stopped at a refusal: then
    // it goes on the next try, which answers at least the file that stopped it.
    QSet<QString> unanswered = chosen;
    unanswered.subtract(answeredNow_);
    if (unanswered.isEmpty() || answeredNow_.isEmpty()) {
        return;
    }
    QStringList still;
    for (const PlannedFile& planned : session_.uploadPlan(choiceOf(unanswered))) {
        still << planned.file;
    }
    policy_.putBack(still, now());
}

// Each file by itself, in name order, those the batch left. A file that fails while the
// service answers another (since `answeredBefore`) is its own fault (a name the service can't
// take, say): it is reported and waits no more, until it is saved again. When the service
// answered none, the first failure comes out.
void FolderPush::sendEachAlone(const QSet<QString>& chosen, int answeredBefore) {
    QStringList files(chosen.begin(), chosen.end());
    files.sort();
    QList<std::pair<QString, QString>> failed;
    for (const QString& file : files) {
        if (answeredNow_.contains(file)) {
            continue;
        }
        try {
            session_.upload(choiceOf({file}));
        } catch (const Failure& failure) {
            failed.append({file, failure.text()});
        }
    }
    if (answered_ == answeredBefore && !failed.isEmpty()) {
        throw Failure(failed.first().second);
    }
    for (const auto& [file, text] : failed) {
        answeredNow_.insert(file);
        events_.notSent(file, text);
    }
}
