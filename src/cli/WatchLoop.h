#pragma once

#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>

#include "session/FrontEnd.h"
#include "session/Session.h"

class CliFrontEnd;
class Interrupts;
class QEventLoop;

// integrador-cli watch once both sides are chosen: every adventure file saved in the folder
// goes to the service as the full upload sends it (Session::upload with just those files),
// once it has held still for kSettleMs. A file that left the folder is reported, never sent:
// the service has no delete. While the service can't be reached, what is waiting stays and
// goes on the next try, kFirstRetryMs after the failure and twice as long each time after,
// up to kLastRetryMs. A file that fails while the service answers others is reported and
// dropped until saved again. It ends on Ctrl-C or SIGTERM; a file being sent then is sent
// whole.
class WatchLoop {
  public:
    static constexpr int kSettleMs = 300;
    static constexpr int kFirstRetryMs = 1000;
    static constexpr int kLastRetryMs = 30000;

    // `sent` hears each file the service answered, `deleted` each that left the folder.
    WatchLoop(Session& session, CliFrontEnd& frontEnd, Interrupts& interrupts, bool quiet,
              std::function<void(const FileEvent&)> sent,
              std::function<void(const QString&)> deleted);

    // Until an interrupt arrives.
    void run();

  private:
    Session::FileChoice choiceOf(const QSet<QString>& files) const;
    void push(QEventLoop& loop);
    void sendEachAlone(const QSet<QString>& chosen, int answeredBefore);

    Session& session_;
    CliFrontEnd& frontEnd_;
    Interrupts& interrupts_;
    bool quiet_;
    std::function<void(const FileEvent&)> sent_;
    std::function<void(const QString&)> deleted_;
    QSet<QString> waiting_;  // settled, not yet answered; at most FolderWatch::kMaxFiles
    QTimer nextPush_;
    int answered_ = 0;  // files the service answered, ever
    int retryMs_ = kFirstRetryMs;
    bool unreachable_ = false;
};
