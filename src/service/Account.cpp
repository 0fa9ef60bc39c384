/*
 * Carries out the account operations by reading inputs from the ports, calling a service script
 * and writing the answer back to the ports. logIn fills the account fields that later calls read:
 * refreshAdventures and createAdventure send the stored login, and createAdventure and
 * openGamePage the stored index. The password is not kept here but read from the login input at
 * each request, so clearing that input affects later calls. Missing input is reported as NotAsked
 * before anything is sent.
 */
#include "service/Account.h"

#include "core/SharedState.h"
#include "core/TextLines.h"
#include "net/FetchChecked.h"
#include "net/HttpClient.h"
#include "net/ServiceAddress.h"

namespace {

// Compared exactly, case included; other text in its place is shown to the user as the reason.
const QString kOk = QStringLiteral("Ok");

}  // namespace

// A refusal text, or FetchChecked's own failure text.
static Outcome refusalOf(const QString& text) {
    return isFetchFailure(text) ? Outcome::Unreachable : Outcome::Refused;
}

// Succeeds in stages: inputs, reply, lock mark, then the adventure list. The outcome returned at
// the end is the list's, so a login that worked can still report Refused or Unreachable.
Outcome Account::logIn() {
    Indicators& indicators = ports_.indicators;
    indicators.setStatus(QString());
    const QString login = ports_.login.loginEntered();
    if (login.isEmpty()) {
        indicators.setStatus(QStringLiteral("Informe seu login no TR..."));
        return Outcome::NotAsked;
    }
    const QString password = ports_.login.passwordEntered();
    if (password.isEmpty()) {
        indicators.setStatus(QStringLiteral("Informe sua senha no TR..."));
        return Outcome::NotAsked;
    }
    const ReplyLines reply(FetchChecked(
        http_, indicators,
        scriptAddress(QStringLiteral("velLog.php"), {{"Login", login}, {"Senha", password}})));
    if (reply.line(1) != kOk) {
        indicators.setStatus(reply.line(1));
        return refusalOf(reply.line(1));
    }
    AccountFields& account = ports_.account;
    // The view changes and the first four fields are filled before the lock mark is looked at, so
    // a blocked account still shows who it belongs to, while the remaining fields are not updated.
    ports_.navigation.showView(View::Account);
    ports_.adventures.clearAdventures();
    account.setAccountField(AccountField::Login, reply.line(2));
    // Undoes the blank-to-underscore change that nameForWire makes when the account is created. It
    // can't tell the two apart, so an underscore typed in the name also comes back as a blank.
    account.setAccountField(AccountField::FullName,
                            QString(reply.line(3)).replace(QLatin1Char('_'), QLatin1Char(' ')));
    account.setAccountField(AccountField::Email, reply.line(4));
    account.setAccountField(AccountField::Index, reply.line(5));
    state_.LockMark = reply.line(12);
    if (state_.LockMark == QLatin1String("*")) {
        indicators.setStatus(QStringLiteral("Este cadastro está bloqueado!"));
        return Outcome::Refused;
    }
    account.setAccountField(AccountField::Vip, reply.line(6));
    account.setAccountField(AccountField::Elements, reply.line(8));
    account.setAccountField(AccountField::Cda, reply.line(9));
    account.setAccountField(AccountField::ValidUntil, reply.line(11));
    indicators.setStatus(QStringLiteral("Seus dados e seus adventures integrados!"));
    // Set before the list is fetched, so a failed list leaves the user logged in and openAccount
    // can try the list again.
    state_.LoggedIn = true;
    return refreshAdventures();
}

// The list is cleared before the request, so a refusal or failure leaves it empty instead of
// showing old entries.
Outcome Account::refreshAdventures() {
    ports_.adventures.clearAdventures();
    const ReplyLines reply(
        FetchChecked(http_, ports_.indicators,
                     scriptAddress(QStringLiteral("velList.php"),
                                   {{"Login", ports_.account.accountField(AccountField::Login)},
                                    {"Senha", ports_.login.passwordEntered()}})));
    if (reply.line(1) != kOk) {
        ports_.indicators.setStatus(reply.line(1));
        return refusalOf(reply.line(1));
    }
    for (qsizetype i = 2; i <= reply.count(); ++i) {
        ports_.adventures.addAdventure(reply.line(i));
    }
    return Outcome::Done;
}

Outcome Account::createAccount() {
    const NewAccountInputs& entry = ports_.newAccount;
    // Pairs each getter with the message for when it returns nothing. The order matters: with
    // several inputs empty, only the first one's message is shown.
    const struct {
        QString (NewAccountInputs::*field)() const;
        const char* message;
    } required[] = {
        {&NewAccountInputs::newAccountLogin, "Defina um apelido para ser seu login!!!"},
        {&NewAccountInputs::newAccountPassword, "Defina uma senha!!!"},
        {&NewAccountInputs::newAccountEmail, "Registre um e-mail válido!!!"},
        {&NewAccountInputs::newAccountName, "Informe seu nome completo!!!"},
    };
    for (const auto& field : required) {
        if ((entry.*field.field)().isEmpty()) {
            // The messages are narrow literals with accented letters, so they have to be decoded
            // as UTF-8.
            ports_.indicators.setStatus(QString::fromUtf8(field.message));
            return Outcome::NotAsked;
        }
    }
    const QString name = nameForWire(entry.newAccountName());
    // Unlike the list request, this one changes data at the service, so a repeat could act twice;
    // Resend::Never is passed for that reason.
    const QByteArray reply = http_.get(
        scriptAddress(QStringLiteral("velNwUsr.php"), {{"Login", entry.newAccountLogin()},
                                                       {"Senha", entry.newAccountPassword()},
                                                       {"Email", entry.newAccountEmail()},
                                                       {"Nome", name}}),
        HttpClient::Resend::Never);
    ports_.indicators.setStatus(replyText(reply));
    return Outcome::Done;
}

// The outcome of the refresh is dropped here; the user learns of a refusal from the status line.
void Account::openAccount() {
    if (!state_.LoggedIn) {
        ports_.navigation.showView(View::Login);
        return;
    }
    ports_.navigation.showView(View::Account);
    refreshAdventures();
}

Outcome Account::createAdventure() {
    Indicators& indicators = ports_.indicators;
    const QString name = ports_.newAdventure.newAdventureName();
    if (name.isEmpty()) {
        indicators.setStatus(QStringLiteral("Defina uma nome para o adventure no TR!!!"));
        return Outcome::NotAsked;
    }
    const QString prefix = ports_.newAdventure.newAdventurePrefix();
    if (prefix.isEmpty()) {
        indicators.setStatus(QStringLiteral("Defina uma prefixo para o adventure no TR!!!"));
        return Outcome::NotAsked;
    }
    // Both ends are allowed: 3 and 6 characters pass, 2 and 7 don't. An empty prefix was caught
    // above with its own message.
    if (prefix.size() < 3 || prefix.size() > 6) {
        indicators.setStatus(QStringLiteral("Prefixo deve ter entre 3 e 6 caracteres!!!"));
        return Outcome::NotAsked;
    }
    indicators.setLamp(Lamp::Lime);
    const QString reply = replyText(
        http_.get(scriptAddress(QStringLiteral("vebNwAdv.php"),
                                {{"Login", ports_.account.accountField(AccountField::Login)},
                                 {"Senha", ports_.login.passwordEntered()},
                                 {"Pfx", prefix},
                                 {"Idx", ports_.account.accountField(AccountField::Index)},
                                 {"Nom", nameForWire(name)}}),
                  HttpClient::Resend::Never));
    // The whole reply text must be "Ok", where logIn and refreshAdventures look only at the first
    // line.
    if (reply != kOk) {
        indicators.setStatus(reply);
        return Outcome::Refused;
    }
    // The adventure exists by now, so a failed refresh doesn't change the outcome. The success
    // text is set last and replaces whatever status the refresh wrote.
    refreshAdventures();
    indicators.setLamp(Lamp::Maroon);
    indicators.setStatus(QStringLiteral("Adventure criado com sucesso!!!"));
    return Outcome::Done;
}

// Needs a selected adventure but doesn't check LoggedIn; the index is taken from the account field
// as it stands. The page hangs off SiteRoot, not the service folder.
Outcome Account::openGamePage() {
    const QString prefix = ports_.server.serverPrefix();
    if (nothingSelected(prefix)) {
        ports_.indicators.setStatus(
            QStringLiteral("Não selecionou um adventure no servidor Trevanda!!!"));
        return Outcome::NotAsked;
    }
    ports_.indicators.setStatus(QStringLiteral("Aguarde o navegador abrir..."));
    ports_.launcher.launch(SiteRoot() + QStringLiteral("html/vastrema/velmora.php?Idx=") +
                               ports_.account.accountField(AccountField::Index) +
                               QStringLiteral("&Pfx=") + prefix,
                           QString());
    return Outcome::Done;
}

void Account::openVipPage() {
    ports_.indicators.setStatus(QStringLiteral("Aguarde o navegador abrir..."));
    ports_.launcher.launch(SiteRoot() + QStringLiteral("html/vastrema/pags/asvip.htm"), QString());
}
