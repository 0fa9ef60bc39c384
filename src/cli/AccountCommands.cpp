// login, list, create, new-account and open-page.
#include <QJsonArray>
#include <QJsonObject>

#include "cli/CommandSession.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/Credentials.h"
#include "cli/ExitCode.h"
#include "cli/JsonText.h"
#include "cli/OutputMask.h"
#include "cli/PageOpener.h"
#include "transfer/ServerCounts.h"

namespace {

// Logs in with the credentials the command line, the environment or the settings give.
Credentials logIn(CommandSession& session, const CommandContext& context) {
    // The credentials go back to the caller because runLogin may store them; the other commands
    // drop the result.
    Credentials credentials = findCredentials(context.loginOption, context.settingsPath);
    session.logIn(credentials.login, credentials.password);
    return credentials;
}

// An option left out gives an empty string, since none is declared with a default. The callers
// therefore test isEmpty() and treat --email "" like a missing --email.
QString option(const CommandContext& context, const char* name) {
    return context.parser.value(QString::fromLatin1(name));
}

}  // namespace

// The account fields and the catalogue are read from the session's state, so they are printed only
// after logIn() has returned.
int runLogin(const CommandContext& context) {
    CommandSession session(context.velmoraDir, context.quiet);
    const Credentials credentials = logIn(session, context);
    // Only a password the service took is remembered.
    if (context.parser.isSet(QStringLiteral("remember"))) {
        // logIn() throws on any outcome but Done, so a refused password never gets here.
        rememberPassword(context.settingsPath, credentials);
    }
    const struct {
        const char* caption;
        AccountField field;
    } rows[] = {{"Login", AccountField::Login},  {"Nome", AccountField::FullName},
                {"E-mail", AccountField::Email}, {"Idx", AccountField::Index},
                {"Vip", AccountField::Vip},      {"Elemts", AccountField::Elements},
                {"CDA", AccountField::Cda},      {"Valid", AccountField::ValidUntil}};
    for (const auto& row : rows) {
        printOut(QStringLiteral("%1: %2").arg(QString::fromLatin1(row.caption),
                                              shown(session.state().account.value(row.field))));
    }
    printOut(QStringLiteral("Adventures: %1").arg(session.state().catalogue.size()));
    return kSuccess;
}

// Both output forms walk the same catalogue and split its lines with splitAdventureLine(); only
// the writing differs.
int runList(const CommandContext& context) {
    CommandSession session(context.velmoraDir, context.quiet);
    logIn(session, context);
    if (context.parser.isSet(QStringLiteral("json"))) {
        QJsonArray adventures;
        for (const QString& line : session.state().catalogue) {
            const AdventureLine adventure = splitAdventureLine(line);
            adventures.append(QJsonObject{{QStringLiteral("name"), masked(adventure.name)},
                                          {QStringLiteral("prefix"), masked(adventure.prefix)}});
        }
        // An account without adventures gives an empty array, so a script still gets one complete
        // object.
        writeRaw(stdout, jsonText(QJsonObject{{QStringLiteral("adventures"), adventures}},
                                  QJsonDocument::Indented));
        return kSuccess;
    }
    for (const QString& line : session.state().catalogue) {
        const AdventureLine adventure = splitAdventureLine(line);
        // The prefix comes first, then a tab and the name. Both go into one arg() call, so a "%2"
        // inside a prefix is not taken for a placeholder.
        printOut(QStringLiteral("%1\t%2").arg(shown(adventure.prefix), shown(adventure.name)));
    }
    return kSuccess;
}

int runCreate(const CommandContext& context) {
    CommandSession session(context.velmoraDir, context.quiet);
    logIn(session, context);
    // at(0) and at(1) are in range because the command's row in kCommands demands exactly two
    // arguments.
    session.frontEnd.inputs[Input::NewAdventureName] = context.arguments.at(0);
    session.frontEnd.inputs[Input::NewAdventurePrefix] = context.arguments.at(1);
    // createAdventure() takes no arguments, so both inputs must be set before it. Its message is
    // printed only when require() lets the result pass.
    const Result created = session.core.createAdventure();
    session.require(created);
    printOut(shown(created.message));
    return kSuccess;
}

// No logIn() here: this command works without an existing account.
int runNewAccount(const CommandContext& context) {
    CommandSession session(context.velmoraDir, context.quiet);
    // The reference is to the whole hash, not to an entry, so the insertions below cannot
    // invalidate it.
    QHash<Input, QString>& inputs = session.frontEnd.inputs;
    // Only --login counts here; findCredentials(), which the other commands use, is not asked.
    inputs[Input::NewAccountLogin] = context.loginOption;
    inputs[Input::NewAccountEmail] = option(context, "email");
    inputs[Input::NewAccountName] = option(context, "name");
    // Checked before the password is obtained, so an incomplete command line ends with the usage
    // text first.
    if (inputs[Input::NewAccountLogin].isEmpty() || inputs[Input::NewAccountEmail].isEmpty() ||
        inputs[Input::NewAccountName].isEmpty()) {
        throw CommandStop{kUsage, QStringLiteral("Uso: integrador-cli new-account --login LOGIN "
                                                 "--email EMAIL --name \"NOME COMPLETO\"")};
    }
    inputs[Input::NewAccountPassword] = newAccountPassword();
    const Result created = session.core.createAccount();
    session.require(created);
    // The service's text says whether the account was made; it is shown as it came.
    printOut(shown(created.message));
    return kSuccess;
}

// The prefix is checked before the session exists, so a missing --adventure costs no login.
int runOpenPage(const CommandContext& context) {
    const QString prefix = option(context, "adventure");
    if (prefix.isEmpty()) {
        throw CommandStop{kUsage,
                          QStringLiteral("Uso: integrador-cli open-page --adventure PREFIXO")};
    }
    CommandSession session(context.velmoraDir, context.quiet);
    logIn(session, context);
    session.selectAdventure(prefix);
    // Must be set before openGamePage(): CliFrontEnd::launch() drops the target when no callback
    // is there.
    session.frontEnd.onLaunch = openInBrowser;
    session.require(session.core.openGamePage());
    return kSuccess;
}
