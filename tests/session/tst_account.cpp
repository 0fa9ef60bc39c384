// The account operations against a scripted service: bytes in, bytes out.
#include <QtTest>

#include "core/Failure.h"
#include "session/Session.h"
#include "support/RecordingFrontEnd.h"
#include "support/RequestBytes.h"
#include "support/ScopedProcessSettings.h"
#include "support/ScriptedServer.h"

namespace {

using Reply = ScriptedServer::Reply;

// Builds the service's answer to a login, twelve lines with the lock mark last. Passing 11 for
// lines leaves the mark out, which is not the same as an empty mark: that still gives a twelfth
// line.
QByteArray loginReply(const QByteArray& lockMark, int lines = 12) {
    const QList<QByteArray> all = {
        "Ok",  "ana",        "Ana_Maria_Silva", "ana@example.test", "42", "vip1", "sete", "8", "9",
        "dez", "2027-01-01", lockMark};
    return all.mid(0, lines).join("\r\n") + "\r\n";
}

const QByteArray kRoot = "/velmora/zanpo/";

}  // namespace

// Drives a Session through its account operations and checks both ends: the requests that reach a
// scripted server, and the status, view, lamps and shell calls that a recording front end
// collects. Replies are queued before the operation that uses them, in the order of its requests.
// Most tests that need an account begin with the helper logIn, which uses up two replies, so later
// requests are counted from index 2.
class TestAccount : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls init and cleanup around each test function and around each row of its table,
    // so rows share no session, server or recorded state.
    void init();
    void cleanup();

    void loginChecksFields_data();
    void loginChecksFields();
    void loginFailureLineShown();
    void loginSuccessFillsAccount();
    void blockMark_data();
    void blockMark();
    void shortLoginReplyKeepsWhatWasDone();
    void laterLoginLeavesNothingOfTheEarlier_data();
    void laterLoginLeavesNothingOfTheEarlier();
    void listReplies_data();
    void listReplies();
    void passwordEditedAfterLogin();
    void mavBeforeAndAfterLogin();
    void newAccount_data();
    void newAccount();
    void newAccountFailureReachesCaller();
    void newAdventureChecks_data();
    void newAdventureChecks();
    void newAdventureReply_data();
    void newAdventureReply();
    void gamePageAndVipPage();
    void creatingRequestSentOnce_data();
    void creatingRequestSentOnce();

  private:
    // The default list holds one adventure, Castelo with prefix cast, which later checks expect to
    // find or to see replaced.
    void logIn(const QByteArray& listReply = "Ok\r\nCastelo|cast");

    std::unique_ptr<ScopedProcessSettings> settings_;
    std::unique_ptr<ScriptedServer> server_;
    std::unique_ptr<RecordingFrontEnd> form_;
    std::unique_ptr<Session> account_;
};

// The server comes first because the settings need its root address, and the Session comes last
// because it is built on the front end. The same object is passed for both of its front-end
// parameters.
void TestAccount::init() {
    server_ = std::make_unique<ScriptedServer>();
    settings_ = std::make_unique<ScopedProcessSettings>();
    settings_->setSiteRoot(server_->root());
    form_ = std::make_unique<RecordingFrontEnd>();
    account_ = std::make_unique<Session>(*form_, *form_);
}

// The Session goes first, while the server and settings it worked with still exist. The front end
// stays until the next init replaces it, when no Session refers to it any longer.
void TestAccount::cleanup() {
    account_.reset();
    server_.reset();
    settings_.reset();
}

// A successful login makes two requests, one for the account and one for its adventure list, so
// two replies are queued. The inputs stay filled with ana and pw afterwards, and later requests in
// the tests take the password from there.
void TestAccount::logIn(const QByteArray& listReply) {
    server_->enqueue(Reply::ok(loginReply("-")));
    server_->enqueue(Reply::ok(listReply));
    form_->inputs[Input::Login] = "ana";
    form_->inputs[Input::Password] = "pw";
    account_->logIn();
}

void TestAccount::loginChecksFields_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("no login") << ""
                              << "pw"
                              << "Informe seu login no TR...";
    // With both fields empty the login's message is expected, so the login is checked before the
    // password.
    QTest::newRow("neither") << ""
                             << ""
                             << "Informe seu login no TR...";
    QTest::newRow("no password") << "ana"
                                 << ""
                                 << "Informe sua senha no TR...";
}

void TestAccount::loginChecksFields() {
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, message);
    // A starting text that no check produces, so the comparison below shows that logIn replaced
    // it.
    form_->status = "antes";
    form_->inputs[Input::Login] = login;
    form_->inputs[Input::Password] = password;
    account_->logIn();
    QCOMPARE(form_->status, message);
    // No lamp change and no request: the field checks must come before the session signals work or
    // contacts the service.
    QVERIFY(form_->lamps.isEmpty());
    QCOMPARE(server_->requests().size(), 0);
}

void TestAccount::loginFailureLineShown() {
    // A first line other than Ok is the refusal to show. The second line is there to prove that
    // the text after the line break is left out.
    server_->enqueue(Reply::ok("Senha incorreta!\r\nmais texto"));
    form_->inputs[Input::Login] = "ana b";
    form_->inputs[Input::Password] = "p&w";
    account_->logIn();
    QCOMPARE(form_->status, QStringLiteral("Senha incorreta!"));
    // The view was never set, so the user stays on the page they were on, and the account gets no
    // login.
    QVERIFY(!form_->view);
    QVERIFY(!account_->state().account.contains(AccountField::Login));
    QVERIFY(!account_->state().LoggedIn);
    QCOMPARE(requestTarget(server_->requests().at(0).bytes),
             kRoot + "velLog.php?Login=ana b&Senha=p&w");
}

void TestAccount::loginSuccessFillsAccount() {
    // The names are out of alphabetical order and of mixed case, so that sorting of either kind
    // would show in the catalogue compared below.
    logIn("Ok\r\nzeta|z1\r\nAlfa|a1\r\nbeta|b1");
    QCOMPARE(form_->view, View::Account);
    QCOMPARE(account_->state().account.value(AccountField::Login), QStringLiteral("ana"));
    // The reply carries Ana_Maria_Silva; underscores stand for blanks on the wire and are turned
    // back for display.
    QCOMPARE(account_->state().account.value(AccountField::FullName),
             QStringLiteral("Ana Maria Silva"));
    QCOMPARE(account_->state().account.value(AccountField::Email),
             QStringLiteral("ana@example.test"));
    QCOMPARE(account_->state().account.value(AccountField::Index), QStringLiteral("42"));
    QCOMPARE(account_->state().account.value(AccountField::Vip), QStringLiteral("vip1"));
    QCOMPARE(account_->state().account.value(AccountField::Elements), QStringLiteral("8"));
    QCOMPARE(account_->state().account.value(AccountField::Cda), QStringLiteral("9"));
    QCOMPARE(account_->state().account.value(AccountField::ValidUntil),
             QStringLiteral("2027-01-01"));
    QCOMPARE(form_->status, QStringLiteral("Seus dados e seus adventures integrados!"));
    QVERIFY(account_->state().LoggedIn);
    QCOMPARE(account_->state().LockMark, QStringLiteral("-"));
    // The leading Ok is not an entry, so three lines remain from a reply of four.
    QCOMPARE(account_->state().catalogue, (QStringList{"zeta|z1", "Alfa|a1", "beta|b1"}));
    QCOMPARE(form_->lamp(), Lamp::Maroon);
    // The list is asked with the login the service returned.
    QCOMPARE(requestTarget(server_->requests().at(1).bytes),
             kRoot + "velList.php?Login=ana&Senha=pw");
}

void TestAccount::blockMark_data() {
    QTest::addColumn<QByteArray>("mark");
    QTest::addColumn<bool>("blocked");
    // Only a mark that is exactly one star blocks the account. The other rows guard against
    // trimming the line or testing just its first character.
    QTest::newRow("star") << QByteArray("*") << true;
    QTest::newRow("blank then star") << QByteArray(" *") << false;
    QTest::newRow("two stars") << QByteArray("**") << false;
    QTest::newRow("empty") << QByteArray("") << false;
}

void TestAccount::blockMark() {
    QFETCH(QByteArray, mark);
    QFETCH(bool, blocked);
    server_->enqueue(Reply::ok(loginReply(mark)));
    // Queued for the blocked row too, where it stays unused: the single request counted below then
    // shows that the list was not asked for, not that an answer was lacking.
    server_->enqueue(Reply::ok("Ok\r\nCastelo|cast"));
    form_->inputs[Input::Login] = "ana";
    form_->inputs[Input::Password] = "pw";
    account_->logIn();
    QCOMPARE(form_->view, View::Account);
    QCOMPARE(account_->state().account.value(AccountField::Index), QStringLiteral("42"));
    QCOMPARE(account_->state().LockMark, QString::fromLatin1(mark));
    QCOMPARE(account_->state().LoggedIn, !blocked);
    if (blocked) {
        QCOMPARE(form_->status, QStringLiteral("Este cadastro está bloqueado!"));
        // The index is set and the VIP field is not, so the session tests the mark between the
        // two. A blocked account keeps only the fields stored before that point.
        QVERIFY(!account_->state().account.contains(AccountField::Vip));
        QVERIFY(account_->state().catalogue.isEmpty());
        QCOMPARE(server_->requests().size(), 1);
        // Not logged in: btMav leads to the login page.
        account_->openAccount();
        QCOMPARE(form_->view, View::Login);
    } else {
        QCOMPARE(account_->state().catalogue, QStringList{"Castelo|cast"});
    }
}

void TestAccount::shortLoginReplyKeepsWhatWasDone() {
    // The star is cut off together with the twelfth line, so the mark can't be read and logIn
    // throws. What was stored before that step, the page and the index, stays, but the account
    // doesn't count as logged in.
    server_->enqueue(Reply::ok(loginReply("*", 11)));
    form_->inputs[Input::Login] = "ana";
    form_->inputs[Input::Password] = "pw";
    QVERIFY_THROWS_EXCEPTION(Failure, account_->logIn());
    QCOMPARE(form_->view, View::Account);
    QCOMPARE(account_->state().account.value(AccountField::Index), QStringLiteral("42"));
    QVERIFY(!account_->state().account.contains(AccountField::Vip));
    QVERIFY(!account_->state().LoggedIn);

    // An empty reply fails before anything but the status line changed.
    account_.reset();
    form_ = std::make_unique<RecordingFrontEnd>();
    account_ = std::make_unique<Session>(*form_, *form_);
    // A reply without a first line is a Failure and not a refusal with an empty message; the page
    // must not change.
    server_->enqueue(Reply::ok(""));
    form_->inputs[Input::Login] = "ana";
    form_->inputs[Input::Password] = "pw";
    QVERIFY_THROWS_EXCEPTION(Failure, account_->logIn());
    QVERIFY(!form_->view);
}

// After a login that succeeded, another that fails or finds its account blocked: the earlier
// account no longer counts as logged in, and none of its list or fields stay beside the new
// login's.
void TestAccount::laterLoginLeavesNothingOfTheEarlier_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("login");  // the login shown afterwards
    // A refused login brings no account data, so the earlier login name ana remains, though no
    // longer logged in. The blocked reply has its own login line and replaces it with bia.
    QTest::newRow("wrong password") << QByteArray("Senha incorreta!") << "ana";
    QTest::newRow("blocked") << QByteArray(
                                    "Ok\r\nbia\r\nBia\r\nbia@x\r\n7\r\nvipB\r\n-\r\n1"
                                    "\r\n2\r\n-\r\n2028-01-01\r\n*")
                             << "bia";
}

void TestAccount::laterLoginLeavesNothingOfTheEarlier() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, login);
    logIn();
    QVERIFY(account_->state().LoggedIn);
    QCOMPARE(account_->state().catalogue, QStringList{"Castelo|cast"});

    server_->enqueue(Reply::ok(reply));
    form_->inputs[Input::Login] = "bia";
    form_->inputs[Input::Password] = "outra";
    account_->logIn();
    QVERIFY(!account_->state().LoggedIn);
    QCOMPARE(account_->state().account.value(AccountField::Login), login);
    if (login == QLatin1String("bia")) {
        QVERIFY(account_->state().catalogue.isEmpty());
        // The first login filled these four with vip1, 8, 9 and 2027-01-01. Testing for absence
        // catches both old values left behind and those of the blocked reply, such as vipB.
        for (const AccountField field : {AccountField::Vip, AccountField::Elements,
                                         AccountField::Cda, AccountField::ValidUntil}) {
            QVERIFY(!account_->state().account.contains(field));
        }
    }
    // Not logged in: the account button leads to the login page and asks nothing.
    account_->openAccount();
    QCOMPARE(form_->view, View::Login);
    // Two requests from the first login and one from the second; openAccount adds none.
    QCOMPARE(server_->requests().size(), 3);
}

void TestAccount::listReplies_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("adventures");
    QTest::addColumn<QString>("message");
    const QString success = QStringLiteral("Seus dados e seus adventures integrados!");
    // The window shows them in name order; the session keeps the service's.
    QTest::newRow("the service's order") << QByteArray("Ok\r\nb|2\r\nA|1\r\nc|3\r\nB|4")
                                         << QStringList{"b|2", "A|1", "c|3", "B|4"} << success;
    QTest::newRow("Ok alone") << QByteArray("Ok") << QStringList() << success;
    // An empty line becomes an empty entry, so positions in the catalogue match the lines of the
    // reply after Ok.
    QTest::newRow("empty lines kept")
        << QByteArray("Ok\r\n\r\nx|1") << QStringList{"", "x|1"} << success;
    // The login itself has succeeded by then, so a refused list changes only the message and the
    // catalogue; listReplies expects LoggedIn to be true for this row as well.
    QTest::newRow("failure replaces the success message")
        << QByteArray("Erro na lista") << QStringList() << "Erro na lista";
}

void TestAccount::listReplies() {
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, adventures);
    QFETCH(QString, message);
    logIn(reply);
    QCOMPARE(account_->state().catalogue, adventures);
    QCOMPARE(form_->status, message);
    QVERIFY(account_->state().LoggedIn);
}

// The two halves of a later request come from different places: the login from the stored account,
// still ana, and the password from the input field as it stands now. Editing the login field must
// have no effect.
void TestAccount::passwordEditedAfterLogin() {
    logIn();
    form_->inputs[Input::Login] = "outro";
    form_->inputs[Input::Password] = "nova senha";
    server_->enqueue(Reply::ok("Ok\r\nCastelo|cast"));
    account_->openAccount();
    QCOMPARE(form_->view, View::Account);
    QVERIFY(server_->waitForRequests(3));
    QCOMPARE(requestTarget(server_->requests().at(2).bytes),
             kRoot + "velList.php?Login=ana&Senha=nova senha");
}

void TestAccount::mavBeforeAndAfterLogin() {
    account_->openAccount();
    QCOMPARE(form_->view, View::Login);
    QCOMPARE(server_->requests().size(), 0);
    logIn();
    // Cleared so that the first pass through the loop sees a view set by openAccount and not the
    // one left by logIn.
    form_->view.reset();
    for (int i = 0; i < 2; ++i) {
        // The prefix changes with each pass, nv0 then nv1, so a list that was reused or appended
        // to instead of fetched anew would fail.
        server_->enqueue(Reply::ok("Ok\r\nNovo|nv" + QByteArray::number(i)));
        account_->openAccount();
        QCOMPARE(form_->view, View::Account);
        QCOMPARE(account_->state().catalogue, QStringList{"Novo|nv" + QString::number(i)});
    }
    // Two requests for the login and one for each of the two openAccount calls.
    QCOMPARE(server_->requests().size(), 4);
}

// Each row leaves out one field, and the message depends on which one. An empty target tells
// newAccount that the check must stop the operation before it sends anything.
void TestAccount::newAccount_data() {
    QTest::addColumn<QStringList>("fields");  // login, password, e-mail, name
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("target");  // empty: no request
    QTest::newRow("no login") << QStringList{"", "pw", "e", "n"}
                              << "Defina um apelido para ser seu login!!!" << QByteArray();
    QTest::newRow("no password") << QStringList{"lu", "", "e", "n"} << "Defina uma senha!!!"
                                 << QByteArray();
    QTest::newRow("no e-mail") << QStringList{"lu", "pw", "", "n"} << "Registre um e-mail válido!!!"
                               << QByteArray();
    QTest::newRow("no name") << QStringList{"lu", "pw", "e", ""} << "Informe seu nome completo!!!"
                             << QByteArray();
    // Only the name has its blanks replaced; the password and the e-mail go out as typed. The
    // message has two lines because the whole reply becomes the status here, unlike a refused
    // login, which shows its first line.
    QTest::newRow("name blanks sent as underscores, e-mail as typed")
        << QStringList{"lu", "p w", "nao e email", "Luiza de Souza"}
        << "Conta criada!\r\nVerifique seu e-mail."
        << QByteArray(kRoot +
                      "velNwUsr.php?Login=lu&Senha=p w&Email=nao e email&Nome=Luiza_de_Souza");
}

void TestAccount::newAccount() {
    QFETCH(QStringList, fields);
    QFETCH(QString, message);
    QFETCH(QByteArray, target);
    form_->inputs[Input::NewAccountLogin] = fields[0];
    form_->inputs[Input::NewAccountPassword] = fields[1];
    form_->inputs[Input::NewAccountEmail] = fields[2];
    form_->inputs[Input::NewAccountName] = fields[3];
    // The expected message doubles as the scripted reply, so the row needs no separate column for
    // it.
    if (!target.isEmpty()) {
        server_->enqueue(Reply::ok(message.toLatin1()));
    }
    account_->createAccount();
    QCOMPARE(form_->status, message);
    QVERIFY(!form_->view);
    QVERIFY(form_->lamps.isEmpty());
    if (target.isEmpty()) {
        QCOMPARE(server_->requests().size(), 0);
    } else {
        QCOMPARE(requestTarget(server_->requests().at(0).bytes), target);
    }
}

// An HTTP error is not shown by createAccount itself but thrown to its caller, with the status
// line as its text.
void TestAccount::newAccountFailureReachesCaller() {
    server_->enqueue(Reply::raw("HTTP/1.1 500 Erro interno\r\nContent-Length: 0\r\n\r\n"));
    form_->inputs[Input::NewAccountLogin] = "lu";
    form_->inputs[Input::NewAccountPassword] = "pw";
    form_->inputs[Input::NewAccountEmail] = "e";
    form_->inputs[Input::NewAccountName] = "n";
    try {
        account_->createAccount();
        QFAIL("no failure");
    } catch (const Failure& failure) {
        QCOMPARE(failure.text(), QStringLiteral("HTTP/1.1 500 Erro interno"));
    }
}

void TestAccount::newAdventureChecks_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("message");  // empty: the request goes out
    QTest::newRow("no name") << ""
                             << "abc"
                             << "Defina uma nome para o adventure no TR!!!";
    QTest::newRow("no prefix") << "Meu Jogo"
                               << ""
                               << "Defina uma prefixo para o adventure no TR!!!";
    // The limits are tested on both sides: 2 and 7 characters are refused, 3 and 6 pass.
    QTest::newRow("prefix of 2") << "Meu Jogo"
                                 << "ab"
                                 << "Prefixo deve ter entre 3 e 6 caracteres!!!";
    QTest::newRow("prefix of 7") << "Meu Jogo"
                                 << "abcdefg"
                                 << "Prefixo deve ter entre 3 e 6 caracteres!!!";
    QTest::newRow("prefix of 3") << "Meu Jogo"
                                 << "abc"
                                 << "";
    QTest::newRow("prefix of 6") << "Meu Jogo"
                                 << "abcdef"
                                 << "";
    // A blank counts as a character, so ab c has a length of 4 and passes; it goes into the
    // request unchanged.
    QTest::newRow("prefix with a blank") << "Meu Jogo"
                                         << "ab c"
                                         << "";
}

void TestAccount::newAdventureChecks() {
    QFETCH(QString, name);
    QFETCH(QString, prefix);
    QFETCH(QString, message);
    logIn();
    const int before = int(server_->requests().size());
    form_->inputs[Input::NewAdventureName] = name;
    form_->inputs[Input::NewAdventurePrefix] = prefix;
    // Drops the lamps recorded during logIn, so that an empty list below speaks for
    // createAdventure alone.
    form_->lamps.clear();
    if (message.isEmpty()) {
        server_->enqueue(Reply::ok("Ok"));
        // Success leads to a second request, for the list. Its reply holds only the new adventure,
        // so the catalogue check shows that the old entry Castelo was replaced.
        server_->enqueue(Reply::ok("Ok\r\nMeu Jogo|" + prefix.toLatin1()));
    }
    account_->createAdventure();
    if (!message.isEmpty()) {
        QCOMPARE(form_->status, message);
        QCOMPARE(server_->requests().size(), before);
        QVERIFY(form_->lamps.isEmpty());
        return;
    }
    QCOMPARE(requestTarget(server_->requests().at(before).bytes),
             kRoot + "vebNwAdv.php?Login=ana&Senha=pw&Pfx=" + prefix.toLatin1() +
                 "&Idx=42&Nom=Meu_Jogo");
    // The list request that follows must not leave its own success message in place of this one.
    QCOMPARE(form_->status, QStringLiteral("Adventure criado com sucesso!!!"));
    QCOMPARE(account_->state().catalogue, QStringList{"Meu Jogo|" + prefix});
    QCOMPARE(form_->lamp(), Lamp::Maroon);
}

void TestAccount::newAdventureReply_data() {
    QTest::addColumn<QByteArray>("reply");
    // Success means the reply is exactly Ok. A trailing line break, a leading blank or another
    // case makes it a message to show, and the list is not fetched.
    QTest::newRow("Ok with a line break") << QByteArray("Ok\r\n");
    QTest::newRow("blank before") << QByteArray(" Ok");
    QTest::newRow("other case") << QByteArray("OK");
    QTest::newRow("refusal") << QByteArray("Prefixo já existe!");
}

void TestAccount::newAdventureReply() {
    QFETCH(QByteArray, reply);
    logIn();
    const int before = int(server_->requests().size());
    form_->inputs[Input::NewAdventureName] = "Jogo";
    form_->inputs[Input::NewAdventurePrefix] = "jgo";
    server_->enqueue(Reply::ok(reply));
    account_->createAdventure();
    // Latin-1 turns each byte into one character, so the expected text matches the status for
    // accented bytes too and shows that nothing was trimmed.
    QCOMPARE(form_->status, QString::fromLatin1(reply));
    QCOMPARE(form_->lamp(), Lamp::Lime);
    QCOMPARE(server_->requests().size(), before + 1);
}

void TestAccount::gamePageAndVipPage() {
    logIn();
    account_->openGamePage();
    QCOMPARE(form_->status, QStringLiteral("Não selecionou um adventure no servidor Trevanda!!!"));
    QVERIFY(form_->shellCalls.isEmpty());

    // Sets directly the prefix that openGamePage needs; without it the call above only shows a
    // message and opens nothing.
    account_->state().serverPrefix = "cast";
    account_->openGamePage();
    QCOMPARE(form_->status, QStringLiteral("Aguarde o navegador abrir..."));
    QCOMPARE(form_->shellCalls.size(), 1);
    // The index comes from the login reply and the prefix from the state, giving Idx=42 and
    // Pfx=cast.
    QCOMPARE(form_->shellCalls.at(0).first,
             server_->root() + "html/vastrema/velmora.php?Idx=42&Pfx=cast");
    QCOMPARE(form_->shellCalls.at(0).second, QString());

    // The VIP page has a fixed address without index or prefix. It is the second recorded call,
    // hence index 1.
    account_->openVipPage();
    QCOMPARE(form_->shellCalls.at(1).first, server_->root() + "html/vastrema/pags/asvip.htm");
    QCOMPARE(form_->status, QStringLiteral("Aguarde o navegador abrir..."));
}

// A creating request whose kept connection dies after sending may have created the account or
// the adventure already: it fails instead of going out a second time.
void TestAccount::creatingRequestSentOnce_data() {
    QTest::addColumn<bool>("newAccount");
    QTest::addColumn<QByteArray>("script");
    QTest::newRow("new account") << true << QByteArray("velNwUsr.php");
    QTest::newRow("new adventure") << false << QByteArray("vebNwAdv.php");
}

void TestAccount::creatingRequestSentOnce() {
    QFETCH(bool, newAccount);
    QFETCH(QByteArray, script);
    logIn();  // leaves the connection open for the next request
    form_->inputs[Input::NewAccountLogin] = "lu";
    form_->inputs[Input::NewAccountPassword] = "pw";
    form_->inputs[Input::NewAccountEmail] = "e";
    form_->inputs[Input::NewAccountName] = "n";
    form_->inputs[Input::NewAdventureName] = "Jogo";
    form_->inputs[Input::NewAdventurePrefix] = "jgo";
    const QString statusBefore = form_->status;
    // The server takes the request and closes the connection without sending a byte, so the client
    // can't tell whether the work was done.
    server_->enqueue(Reply::raw("").closing());
    // With this reply waiting, a repeated request would succeed and reach QFAIL; without it, the
    // test could fail to notice the repeat.
    server_->enqueue(Reply::ok("Ok"));  // what a second sending would get
    try {
        if (newAccount) {
            account_->createAccount();
        } else {
            account_->createAdventure();
        }
        QFAIL("no failure");
    } catch (const Failure& failure) {
        QCOMPARE(failure.text(), QStringLiteral("A conexão foi fechada antes da resposta."));
    }
    int sent = 0;
    for (const ScriptedServer::Request& request : server_->requests()) {
        // Counts requests by script name, so the login and the list request made by logIn don't
        // add to the sum.
        sent += requestTarget(request.bytes).startsWith(kRoot + script) ? 1 : 0;
    }
    QCOMPARE(sent, 1);
    // Login, list and one creating request. This total also rules out a list request after the
    // failed creation.
    QCOMPARE(server_->requests().size(), 3);
    // The failure travels as an exception only; the status line keeps the text left by logIn.
    QCOMPARE(form_->status, statusBefore);
}

QTEST_GUILESS_MAIN(TestAccount)
#include "tst_account.moc"
