#pragma once

#include <QString>
#include <functional>

#include "session/FolderPush.h"
#include "session/FrontEnd.h"

class CliFrontEnd;
class Interrupts;
class Session;

// integrador-cli watch: the core's FolderPush until Ctrl-C or SIGTERM, each thing it tells
// printed as a line; a file being sent then is sent whole.
class WatchLoop : public FolderPushEvents {
  public:
    // `folderName` as shown; `sent` hears each file the service answered, `deleted` each that
    // left the folder.
    WatchLoop(Session& session, CliFrontEnd& frontEnd, Interrupts& interrupts, bool quiet,
              QString folderName, std::function<void(const FileEvent&)> sent,
              std::function<void(const QString&)> deleted);

    // Until an interrupt arrives; `connect` as FolderPush takes it.
    void run(FolderPush::Connect connect);

    void unreachable(const QString& why) override;
    void reachableAgain() override;
    void tooMany(int files, int leftOut) override;
    void caughtUp(int files, bool atStart) override;
    void watching() override;
    void sent(const FileEvent& file) override;
    void notSent(const QString& file, const QString& why) override;
    void deleted(const QString& file) override;
    void folderGone() override;
    void folderBack() override;

  private:
    Session& session_;
    CliFrontEnd& frontEnd_;
    Interrupts& interrupts_;
    bool quiet_;
    QString folderName_;
    std::function<void(const FileEvent&)> sent_;
    std::function<void(const QString&)> deleted_;
};
