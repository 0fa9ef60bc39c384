// The account verbs: log in, the adventure list, a new account, a new adventure, and the
// service's two web pages.
#include "core/TextLines.h"
#include "net/FetchChecked.h"
#include "net/HttpClient.h"
#include "net/ServiceAddress.h"
#include "session/FetchAhead.h"
#include "session/Session.h"

namespace {

// Runs the account's exchanges with the service and reports each through the status text and a
// Result. Missing input ends a verb as NotAsked before any request goes out. Where a verdict is
// checked, anything but kOk is itself the text to show and becomes the status. logIn stores the
// account fields that refreshAdventures, createAdventure and openGamePage later put in their
// addresses, so it has to come before them; the password is not stored here but read from the
// input again for each request.
const QString kOk = QStringLiteral("Ok");

// A refusal text, or FetchChecked's own failure text.
Outcome refusalOf(const QString& text) {
    return isFetchFailure(text) ? Outcome::Unreachable : Outcome::Refused;
}

}  // namespace

Result Session::logIn() {
    setStatus(QString());
    const QString login = inputs_.input(Input::Login);
    if (login.isEmpty()) {
        setStatus(QStringLiteral("Informe seu login no TR..."));
        return done(Outcome::NotAsked);
    }
    const QString password = inputs_.input(Input::Password);
    if (password.isEmpty()) {
        setStatus(QStringLiteral("Informe sua senha no TR..."));
        return done(Outcome::NotAsked);
    }
    // The expected adventure's lists go once the log-in is answered; their connections are
    // opened while it goes.
    ahead_.reset();
    // One connection for each of the three lists sent further down. With a single job or no
    // expected prefix ahead_ stays null, which is why it is tested before send().
    if (jobs_ > 1 && !expectedPrefix_.isEmpty()) {
        ahead_ = std::make_unique<FetchAhead>(http_, ServiceRoot(), 3);
    }
    const ReplyLines reply(FetchChecked(
        http_, events_,
        scriptAddress(QStringLiteral("velLog.php"), {{"Login", login}, {"Senha", password}})));
    if (reply.line(1) != kOk) {
        // The lists will not be asked for; dropping ahead_ releases the threads that wait for an
        // address.
        ahead_.reset();
        // The earlier account is not counted as logged in with a password that failed.
        state_.LoggedIn = false;
        setStatus(reply.line(1));
        return done(refusalOf(reply.line(1)));
    }
    events_.showView(View::Account);
    state_.catalogue.clear();
    events_.stateChanged(StatePart::Catalogue);
    setAccount(AccountField::Login, reply.line(2));
    setAccount(AccountField::FullName,
               QString(reply.line(3)).replace(QLatin1Char('_'), QLatin1Char(' ')));
    setAccount(AccountField::Email, reply.line(4));
    setAccount(AccountField::Index, reply.line(5));
    state_.LockMark = reply.line(12);
    if (state_.LockMark == QLatin1String("*")) {
        // Nothing of an earlier account stays beside the blocked one's, nor counts as logged in.
        state_.LoggedIn = false;
        for (const AccountField field : {AccountField::Vip, AccountField::Elements,
                                         AccountField::Cda, AccountField::ValidUntil}) {
            // Taken out of the map directly, hence the stateChanged call after the loop.
            state_.account.remove(field);
        }
        events_.stateChanged(StatePart::Account);
        ahead_.reset();
        setStatus(QStringLiteral("Este cadastro está bloqueado!"));
        return done(Outcome::Refused);
    }
    setAccount(AccountField::Vip, reply.line(6));
    setAccount(AccountField::Elements, reply.line(8));
    setAccount(AccountField::Cda, reply.line(9));
    setAccount(AccountField::ValidUntil, reply.line(11));
    setStatus(QStringLiteral("Seus dados e seus adventures integrados!"));
    // Set before the adventure list is asked for: if that request fails, the account still counts
    // as logged in.
    state_.LoggedIn = true;
    if (ahead_) {
        // Not sooner, because the requests carry the session's cookies as they are at send(); not
        // later, so that they travel while refreshAdventures waits for its own reply.
        ahead_->send({adventureAddressFor(expectedPrefix_, "velLsScp.php"),
                      adventureAddressFor(expectedPrefix_, "velLsObj.php"),
                      adventureAddressFor(expectedPrefix_, "velLsArq.php")});
    }
    return refreshAdventures();
}

// Empties the catalogue before asking, so a refusal leaves no adventures of an earlier list on
// show. Takes the login from the stored account, not from the input.
Result Session::refreshAdventures() {
    state_.catalogue.clear();
    events_.stateChanged(StatePart::Catalogue);
    const ReplyLines reply(
        FetchChecked(http_, events_,
                     scriptAddress(QStringLiteral("velList.php"),
                                   {{"Login", state_.account.value(AccountField::Login)},
                                    {"Senha", inputs_.input(Input::Password)}})));
    if (reply.line(1) != kOk) {
        setStatus(reply.line(1));
        return done(refusalOf(reply.line(1)));
    }
    // Leaves out the verdict: a reply of "Ok", "A", "B" gives the catalogue "A", "B".
    state_.catalogue = reply.all().mid(1);
    events_.stateChanged(StatePart::Catalogue);
    return done();
}

Result Session::createAccount() {
    // The order matters: the first empty field decides the message, and the fields after it are
    // not looked at.
    const struct {
        Input field;
        const char* message;
    } required[] = {
        {Input::NewAccountLogin, "Defina um apelido para ser seu login!!!"},
        {Input::NewAccountPassword, "Defina uma senha!!!"},
        {Input::NewAccountEmail, "Registre um e-mail válido!!!"},
        {Input::NewAccountName, "Informe seu nome completo!!!"},
    };
    for (const auto& field : required) {
        if (inputs_.input(field.field).isEmpty()) {
            setStatus(QString::fromUtf8(field.message));
            return done(Outcome::NotAsked);
        }
    }
    const QString name = nameForWire(inputs_.input(Input::NewAccountName));
    // This request creates something, so it is marked never to be resent: a repeat could reach the
    // service after the first had already taken effect.
    const QByteArray reply =
        http_.get(scriptAddress(QStringLiteral("velNwUsr.php"),
                                {{"Login", inputs_.input(Input::NewAccountLogin)},
                                 {"Senha", inputs_.input(Input::NewAccountPassword)},
                                 {"Email", inputs_.input(Input::NewAccountEmail)},
                                 {"Nome", name}}),
                  HttpClient::Resend::Never);
    setStatus(replyText(reply));
    return done();
}

// Asks for the adventures again on every call, so the list shown is the service's present one;
// without a log-in it only leads to the login view.
Result Session::openAccount() {
    if (!state_.LoggedIn) {
        events_.showView(View::Login);
        return done(Outcome::NotAsked);
    }
    events_.showView(View::Account);
    return refreshAdventures();
}

Result Session::createAdventure() {
    const QString name = inputs_.input(Input::NewAdventureName);
    if (name.isEmpty()) {
        setStatus(QStringLiteral("Defina uma nome para o adventure no TR!!!"));
        return done(Outcome::NotAsked);
    }
    const QString prefix = inputs_.input(Input::NewAdventurePrefix);
    if (prefix.isEmpty()) {
        setStatus(QStringLiteral("Defina uma prefixo para o adventure no TR!!!"));
        return done(Outcome::NotAsked);
    }
    // Both ends are allowed: "abc" and "abcdef" pass, "ab" and "abcdefg" do not.
    if (prefix.size() < 3 || prefix.size() > 6) {
        setStatus(QStringLiteral("Prefixo deve ter entre 3 e 6 caracteres!!!"));
        return done(Outcome::NotAsked);
    }
    events_.setLamp(Lamp::Lime);
    const QString reply =
        replyText(http_.get(scriptAddress(QStringLiteral("vebNwAdv.php"),
                                          {{"Login", state_.account.value(AccountField::Login)},
                                           {"Senha", inputs_.input(Input::Password)},
                                           {"Pfx", prefix},
                                           {"Idx", state_.account.value(AccountField::Index)},
                                           {"Nom", nameForWire(name)}}),
                            HttpClient::Resend::Never));
    // The whole reply is compared here, not its first line, so "Ok" with a further line after it
    // counts as a refusal.
    if (reply != kOk) {
        setStatus(reply);
        return done(Outcome::Refused);
    }
    // The new adventure exists by now whatever this returns. The status is set after it, since a
    // refused list would otherwise leave its own text there.
    refreshAdventures();
    events_.setLamp(Lamp::Maroon);
    setStatus(QStringLiteral("Adventure criado com sucesso!!!"));
    return done();
}

Result Session::openGamePage() {
    // Has to come before the address is built: serverPrefix is optional and may be dereferenced
    // only when it holds a value.
    if (nothingChosen(state_.serverPrefix)) {
        setStatus(QStringLiteral("Não selecionou um adventure no servidor Trevanda!!!"));
        return done(Outcome::NotAsked);
    }
    setStatus(QStringLiteral("Aguarde o navegador abrir..."));
    events_.launch(SiteRoot() + QStringLiteral("html/vastrema/velmora.php?Idx=") +
                       state_.account.value(AccountField::Index) + QStringLiteral("&Pfx=") +
                       *state_.serverPrefix,
                   QString());
    return done();
}

// Needs neither a log-in nor a chosen adventure, as the address carries no account data.
Result Session::openVipPage() {
    setStatus(QStringLiteral("Aguarde o navegador abrir..."));
    events_.launch(SiteRoot() + QStringLiteral("html/vastrema/pags/asvip.htm"), QString());
    return done();
}
