/*
 * Runs the steps of a command on the core's operations and turns a failed one into a CommandStop
 * with an exit code and a text. Each step builds a short-lived operation object over the session's
 * own ports and state, which carry results from one step to the next. selectAdventure() searches
 * ports.adventures, so that list must be filled before it is called.
 */
#include "cli/Session.h"

#include "adventure/LocalAdventure.h"
#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "mirror/Mirror.h"
#include "mirror/ServerCounts.h"
#include "net/FetchChecked.h"
#include "service/Account.h"

Session::Session(const QString& velmoraDir, bool quiet) : report(quiet, isTerminal(stderr)) {
    state.AppDir = velmoraDir;
}

void Session::require(Outcome outcome) const {
    switch (outcome) {
        case Outcome::Done:
            return;
        case Outcome::NotAsked:
            throw CommandStop{kUsage, ports.status};
        case Outcome::Refused:
            throw CommandStop{kRefused, shown(ports.status)};
        case Outcome::Unreachable:
            throw CommandStop{kUnreachable, ports.status};
    }
}

// The window counts whatever a list holds; a command that compares needs the list itself.
static void requireListed(const QStringList& lines) {
    // The first line of a list is its status. value(0) gives an empty string for an empty list,
    // which therefore also stops the command.
    const QString status = lines.value(0);
    if (status == QLatin1String("Ok")) {
        return;
    }
    throw CommandStop{isFetchFailure(status) ? kUnreachable : kRefused, shown(status)};
}

void Session::logIn(const QString& login, const QString& password) {
    ports.login = login;
    ports.password = password;
    require(Account(ports.all(), state, http).logIn());
}

void Session::selectAdventure(const QString& prefix) {
    for (qsizetype row = 0; row < ports.adventures.size(); ++row) {
        if (splitAdventureLine(ports.adventures.at(row)).prefix == prefix) {
            // The row is set before Mirror runs, and the first adventure with the prefix wins. The
            // lists are then checked in turn, so the first bad one decides the exit code.
            ports.selectedRow = int(row);
            Mirror(ports.all(), state, http, &report).selectServerAdventure();
            requireListed(report.scripts);
            requireListed(report.objects);
            requireListed(report.media);
            return;
        }
    }
    throw CommandStop{
        kRefused,
        QStringLiteral("Não há adventure com o prefixo \"%1\" nesta conta.").arg(shown(prefix))};
}

void Session::chooseFolder(const QString& folder) {
    LocalAdventure local(ports.all(), state);
    // A folder that isn't accepted ends the command here, before anything is counted.
    if (!local.chooseFolder(folder)) {
        throw CommandStop{kUsage, QStringLiteral("%1 (%2)").arg(ports.status, shown(folder))};
    }
    local.countLocal();
}
