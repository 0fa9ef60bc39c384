/*
 * Wraps the session core for one command, setting its inputs and turning each failed result into a
 * CommandStop, so a command can run its steps in sequence without testing them.
 */
#include "cli/CommandSession.h"

#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/RequestLog.h"
#include "cli/Unreachable.h"
#include "transfer/RecordFiles.h"

// The cast gives both branches of the conditional the same base type, so the choice between the
// two outputs is made once, here.
CommandSession::CommandSession(const QString& velmoraDir, bool quiet, bool json)
    : progress(quiet, isTerminal(stderr)),
      report(json ? static_cast<TransferOutput&>(jsonLines) : progress) {
    core.state().AppDir = velmoraDir;
    core.setRecordFolder(recordsFolder());
    followRequests(core.http());
}

// Returns only on Done; the other outcomes each throw with their own exit status.
void CommandSession::require(const Result& result) {
    switch (result.outcome) {
        case Outcome::Done:
            return;
        case Outcome::NotAsked:
            throw CommandStop{kUsage, result.message};
        case Outcome::Refused:
            throw CommandStop{kRefused, shown(result.message)};
        case Outcome::Unreachable:
            throw CommandStop{kUnreachable,
                              unreachableText(result.message, core.http().lastFailure())};
    }
}

void CommandSession::logIn(const QString& login, const QString& password) {
    // core.logIn() takes no arguments, so both inputs must be in place first.
    frontEnd.inputs[Input::Login] = login;
    frontEnd.inputs[Input::Password] = password;
    require(core.logIn());
}

// Every list the service gives is taken, whatever its first line; only a list that could not
// be fetched at all ends the command.
void CommandSession::selectAdventure(const QString& prefix) {
    const Selection selection = core.selectServerAdventure(prefix);
    // Here NotAsked means an unknown prefix. It is handled before require(), which would report it
    // as wrong usage.
    if (selection.outcome == Outcome::NotAsked) {
        throw CommandStop{kRefused,
                          QStringLiteral("Não há adventure com o prefixo \"%1\" nesta conta.")
                              .arg(shown(prefix))};
    }
    require(selection);
}

void CommandSession::chooseFolder(const QString& folder) {
    const Result chosen = core.chooseFolder(folder);
    // Whatever the outcome, a folder that cannot be chosen counts as wrong usage.
    if (chosen.outcome != Outcome::Done) {
        throw CommandStop{kUsage, QStringLiteral("%1 (%2)").arg(chosen.message, shown(folder))};
    }
    core.countLocal();
}
