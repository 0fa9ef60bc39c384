#include "cli/WatchLoop.h"

#include <QEventLoop>
#include <algorithm>

#include "cli/CliFrontEnd.h"
#include "cli/Console.h"
#include "cli/FolderWatch.h"
#include "cli/Interrupts.h"
#include "core/DiskNames.h"
#include "core/Failure.h"
#include "session/Session.h"

WatchLoop::WatchLoop(Session& session, CliFrontEnd& frontEnd, Interrupts& interrupts, bool quiet,
                     std::function<void(const FileEvent&)> sent,
                     std::function<void(const QString&)> deleted)
    : session_(session),
      frontEnd_(frontEnd),
      interrupts_(interrupts),
      quiet_(quiet),
      sent_(std::move(sent)),
      deleted_(std::move(deleted)) {
    nextPush_.setSingleShot(true);
}

void WatchLoop::run() {
    QEventLoop loop;
    if (!interrupts_.quits(loop)) {
        throw Failure(QStringLiteral("Não foi possível esperar por Ctrl-C."));
    }
    QObject::connect(&nextPush_, &QTimer::timeout, &loop, [this, &loop] { push(loop); });
    frontEnd_.onFileFinished = [this](const FileEvent& file) {
        ++answered_;
        waiting_.remove(file.file);
        sent_(file);
    };

    const SessionState& state = session_.state();
    const QString folderName = shown(state.localName.value_or(QString()));
    FolderWatch watch(
        state.AdvDir,
        [this] {
            QStringList names;
            for (const PlannedFile& planned : session_.uploadPlan()) {
                names << planned.file;
            }
            return names;
        },
        kSettleMs);
    watch.onSettled = [this](const QStringList& files) {
        for (const QString& file : files) {
            waiting_.insert(file);
        }
        // While the service is away, the next retry is the next push.
        if (!unreachable_) {
            nextPush_.start(0);
        } else if (!nextPush_.isActive()) {
            nextPush_.start(retryMs_);
        }
    };
    watch.onRemoved = [this](const QString& file) {
        waiting_.remove(file);
        deleted_(file);
    };
    watch.onFolder = [folderName](bool present) {
        printErr(present
                     ? QStringLiteral("A pasta %1 voltou.").arg(folderName)
                     : QStringLiteral("A pasta %1 sumiu; esperando que volte.").arg(folderName));
    };
    watch.onTooMany = [] {
        printErr(QStringLiteral("A pasta tem mais de %1 arquivos; só os primeiros são observados.")
                     .arg(FolderWatch::kMaxFiles));
    };

    if (!quiet_) {
        printErr(QStringLiteral("Observando a pasta %1; cada arquivo salvo vai para o Trevanda. "
                                "Ctrl-C termina.")
                     .arg(folderName));
    }
    if (!interrupts_.arrived()) {
        loop.exec();
    }
    frontEnd_.onFileFinished = nullptr;
}

// Only what is still there: the definitions file is planned even when missing.
Session::FileChoice WatchLoop::choiceOf(const QSet<QString>& files) const {
    return [files, folder = session_.state().AdvDir](const QString& file) {
        return files.contains(file) && isPlainFile(folder + file);
    };
}

// Each file by itself, in name order, those the batch left. A file that fails while the
// service answers another (since `answeredBefore`) is its own fault (a name the service can't
// take, say): it is reported and waits no more, until it is saved again. When the service
// answered none, the first failure comes out.
void WatchLoop::sendEachAlone(const QSet<QString>& chosen, int answeredBefore) {
    QStringList files(chosen.begin(), chosen.end());
    files.sort();
    QList<std::pair<QString, QString>> failed;
    for (const QString& file : files) {
        if (!waiting_.contains(file)) {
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
        waiting_.remove(file);
        printErr(QStringLiteral("%1: não enviado (%2); vai de novo quando for salvo outra vez.")
                     .arg(shown(file), shown(text)));
    }
}

void WatchLoop::push(QEventLoop& loop) {
    if (interrupts_.arrived()) {
        loop.quit();
        return;
    }
    if (waiting_.isEmpty()) {
        return;
    }
    const QSet<QString> chosen = waiting_;
    const int answeredBefore = answered_;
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
    } catch (const TransferStopped&) {
        loop.quit();
        return;
    } catch (const Failure& failure) {
        if (!unreachable_) {
            printErr(QStringLiteral("O Trevanda não responde (%1); os arquivos salvos esperam e "
                                    "vão quando ele responder.")
                         .arg(shown(failure.text())));
        }
        unreachable_ = true;
        nextPush_.start(retryMs_);
        retryMs_ = std::min(retryMs_ * 2, kLastRetryMs);
        return;
    }
    if (unreachable_) {
        printErr(QStringLiteral("O Trevanda voltou a responder."));
    }
    unreachable_ = false;
    retryMs_ = kFirstRetryMs;
    if (interrupts_.arrived()) {
        loop.quit();
        return;
    }
    // A file chosen and not answered left the folder, or its stage stopped at a refusal: then
    // it goes on the next try, which answers at least the file that stopped it.
    QSet<QString> still;
    for (const PlannedFile& planned : session_.uploadPlan(choiceOf(chosen))) {
        still.insert(planned.file);
    }
    waiting_.intersect(still);
    if (!waiting_.isEmpty()) {
        nextPush_.start(0);
    }
}
