#pragma once

#include <QString>

#include "cli/CliPorts.h"
#include "cli/TransferReport.h"
#include "core/Outcome.h"
#include "core/SharedState.h"
#include "net/HttpClient.h"

// One run of a command on the core's operations, in the order the window's user takes them:
// log in, pick the service adventure, choose the local folder. Each step ends the command
// with CommandStop when it can't go on.
class Session {
  public:
    // `velmoraDir` ends in "/".
    Session(const QString& velmoraDir, bool quiet);

    void logIn(const QString& login, const QString& password);
    // Picks the account's adventure with this prefix and reads its lists.
    void selectAdventure(const QString& prefix);
    // Chooses and counts the local adventure folder.
    void chooseFolder(const QString& folder);

    // Ends the command when an operation did not end with Done; the status line says why.
    void require(Outcome outcome) const;

    CliPorts ports;
    SharedState state;
    HttpClient http;
    TransferReport report;
};
