#pragma once

#include <QString>

#include "cli/CliFrontEnd.h"
#include "cli/JsonReport.h"
#include "cli/TransferReport.h"
#include "session/Session.h"

// One run of a command on the core's session, in the order the window's user takes the
// steps: log in, pick the service adventure, choose the local folder. Each step ends the
// command with CommandStop when it can't go on.
class CommandSession {
  public:
    // `velmoraDir` ends in "/". With `json`, a transfer's events go to stdout as JSON lines
    // instead of the terminal's progress.
    CommandSession(const QString& velmoraDir, bool quiet, bool json = false);

    void logIn(const QString& login, const QString& password);
    // Picks the account's adventure with this prefix and reads its lists.
    void selectAdventure(const QString& prefix);
    // Chooses and counts the local adventure folder.
    void chooseFolder(const QString& folder);

    // Ends the command when a verb did not end with Done; its message says why, and where
    // and why the service was not reached.
    void require(const Result& result);

    SessionState& state() { return core.state(); }

    TransferReport progress;
    JsonReport jsonLines;
    TransferOutput& report;  // the one of the two this command prints with
    CliFrontEnd frontEnd{report};
    Session core{frontEnd, frontEnd};
};
