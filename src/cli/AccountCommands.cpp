// login, list, create, new-account and open-page.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/Credentials.h"
#include "cli/ExitCode.h"
#include "cli/PageOpener.h"
#include "cli/Session.h"
#include "mirror/ServerCounts.h"
#include "service/Account.h"

namespace {

// Logs in with the credentials the command line, the environment or the settings give.
void logIn(Session& session, const CommandContext& context) {
    const Credentials credentials = findCredentials(context.loginOption, context.settingsPath);
    session.logIn(credentials.login, credentials.password);
}

QString option(const CommandContext& context, const char* name) {
    return context.parser.value(QString::fromLatin1(name));
}

}  // namespace

int runLogin(const CommandContext& context) {
    Session session(context.velmoraDir, context.quiet);
    logIn(session, context);
    const struct {
        const char* caption;
        AccountField field;
    } rows[] = {{"Login", AccountField::Login},  {"Nome", AccountField::FullName},
                {"E-mail", AccountField::Email}, {"Idx", AccountField::Index},
                {"Vip", AccountField::Vip},      {"Elemts", AccountField::Elements},
                {"CDA", AccountField::Cda},      {"Valid", AccountField::ValidUntil}};
    for (const auto& row : rows) {
        printOut(QStringLiteral("%1: %2").arg(QString::fromLatin1(row.caption),
                                              shown(session.ports.account.value(row.field))));
    }
    printOut(QStringLiteral("Adventures: %1").arg(session.ports.adventures.size()));
    return kSuccess;
}

int runList(const CommandContext& context) {
    Session session(context.velmoraDir, context.quiet);
    logIn(session, context);
    if (context.parser.isSet(QStringLiteral("json"))) {
        QJsonArray adventures;
        for (const QString& line : session.ports.adventures) {
            const AdventureLine adventure = splitAdventureLine(line);
            adventures.append(QJsonObject{{QStringLiteral("name"), adventure.name},
                                          {QStringLiteral("prefix"), adventure.prefix}});
        }
        writeRaw(stdout, QString::fromUtf8(
                             QJsonDocument(QJsonObject{{QStringLiteral("adventures"), adventures}})
                                 .toJson(QJsonDocument::Indented)));
        return kSuccess;
    }
    for (const QString& line : session.ports.adventures) {
        const AdventureLine adventure = splitAdventureLine(line);
        printOut(QStringLiteral("%1\t%2").arg(shown(adventure.prefix), shown(adventure.name)));
    }
    return kSuccess;
}

int runCreate(const CommandContext& context) {
    Session session(context.velmoraDir, context.quiet);
    logIn(session, context);
    session.ports.adventureName = context.arguments.at(0);
    session.ports.adventurePrefix = context.arguments.at(1);
    session.require(Account(session.ports.all(), session.state, session.http).createAdventure());
    printOut(session.ports.status);
    return kSuccess;
}

int runNewAccount(const CommandContext& context) {
    Session session(context.velmoraDir, context.quiet);
    session.ports.newLogin = context.loginOption;
    session.ports.newEmail = option(context, "email");
    session.ports.newName = option(context, "name");
    if (session.ports.newLogin.isEmpty() || session.ports.newEmail.isEmpty() ||
        session.ports.newName.isEmpty()) {
        throw CommandStop{kUsage, QStringLiteral("Uso: integrador-cli new-account --login LOGIN "
                                                 "--email EMAIL --name \"NOME COMPLETO\"")};
    }
    session.ports.newPassword = newAccountPassword();
    session.require(Account(session.ports.all(), session.state, session.http).createAccount());
    // The service's text says whether the account was made; it is shown as it came.
    printOut(shown(session.ports.status));
    return kSuccess;
}

int runOpenPage(const CommandContext& context) {
    const QString prefix = option(context, "adventure");
    if (prefix.isEmpty()) {
        throw CommandStop{kUsage,
                          QStringLiteral("Uso: integrador-cli open-page --adventure PREFIXO")};
    }
    Session session(context.velmoraDir, context.quiet);
    logIn(session, context);
    session.selectAdventure(prefix);
    session.ports.onLaunch = openInBrowser;
    session.require(Account(session.ports.all(), session.state, session.http).openGamePage());
    return kSuccess;
}
