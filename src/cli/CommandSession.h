#pragma once

#include <QString>

#include "cli/CliFrontEnd.h"
#include "cli/TransferReport.h"
#include "session/Session.h"

// One run of a command on the core's session, in the order the window's user takes the
// steps: log in, pick the service adventure, choose the local folder. Each step ends the
// command with CommandStop when it can't go on.
class CommandSession {
  public:
    // `velmoraDir` ends in "/".
    CommandSession(const QString& velmoraDir, bool quiet);

    void logIn(const QString& login, const QString& password);
    // Picks the account's adventure with this prefix and reads its lists.
    void selectAdventure(const QString& prefix);
    // Chooses and counts the local adventure folder.
    void chooseFolder(const QString& folder);

    // Ends the command when a verb did not end with Done; its message says why.
    void require(const Result& result) const;

    SessionState& state() { return core.state(); }

    TransferReport report;
    CliFrontEnd frontEnd{report};
    Session core{frontEnd, frontEnd};
};
