// integrador-cli's account commands, usage and exit statuses against a scripted service.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "support/AdventureFolders.h"
#include "support/ChildProcess.h"
#include "support/CliProcess.h"
#include "support/PlatformTraits.h"
#include "support/RequestBytes.h"
#include "support/ScriptedServer.h"

using Reply = ScriptedServer::Reply;

namespace {

// The path each page name is appended to. Targets are compared whole, so a change in the path or
// in the parameter order fails.
const QByteArray kRoot = "/velmora/zanpo/";
// Holds a space and an ampersand, characters with a meaning of their own in requests and queries.
// The expected targets show them as "Senha=p w&9".
const QString kPassword = QStringLiteral("p w&9");

// Twelve fields parted by CRLF. The last is the lock mark: "-" lets the login through, while "*"
// makes an otherwise accepted reply a blocked account. Underscores in the name stand for spaces.
QByteArray loginReply(const QByteArray& lockMark = "-") {
    return "Ok\r\nana\r\nAna_Maria_Silva\r\nana@example.test\r\n42\r\nvip1\r\nsete\r\n8\r\n9\r\n"
           "dez\r\n2027-01-01\r\n" +
           lockMark;
}

// An unreadable or missing file gives an empty string instead of a failure, which lets openPage()
// poll for a file not yet written.
QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// What was asked, in order of arrival. Comparing the full list also proves that no further request
// was made.
QList<QByteArray> targets(const ScriptedServer& server) {
    QList<QByteArray> all;
    for (const auto& request : server.requests()) {
        all << requestTarget(request.bytes);
    }
    return all;
}

}  // namespace

// Most tests queue the service's replies, run the program once, then check the exit status, the
// output and the targets asked for. Replies are handed out in queue order, so they must be
// enqueued as the program asks: the login first, then the adventure list, then the command's own
// requests. The statuses told apart are 0 for success, 1 for a refusal by the service, 2 for wrong
// usage and 3 for a service that fails or can't be reached.
class TestCliCommands : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void helpAndVersion_data();
    void helpAndVersion();
    void wrongUsage_data();
    void wrongUsage();
    void login();
    void loginRefused_data();
    void loginRefused();
    void noServiceIsExitThree();
    void list_data();
    void list();
    void create_data();
    void create();
    void newAccount();
    void openPage();
    void loginFromSettingsFile_data();
    void loginFromSettingsFile();
    void passwordNeverInProcessListOrErrors();

  private:
    CliRun runCli(const QStringList& arguments) const { return cli_->run(arguments); }

    std::unique_ptr<ScriptedServer> server_;
    std::unique_ptr<QTemporaryDir> velmora_;
    std::unique_ptr<CliProcess> cli_;
};

// Login and password come from the environment, so a test need not pass them. No reply is queued
// here; each test brings its own.
void TestCliCommands::init() {
    server_ = std::make_unique<ScriptedServer>();
    velmora_ = std::make_unique<QTemporaryDir>();
    cli_ = std::make_unique<CliProcess>(server_->root(), velmora_->path());
    cli_->setEnv(QStringLiteral("TREVANDA_LOGIN"), QStringLiteral("ana"));
    cli_->setEnv(QStringLiteral("TREVANDA_PASSWORD"), kPassword);
}

// noServiceIsExitThree() has already dropped the service by now; resetting an empty pointer does
// nothing.
void TestCliCommands::cleanup() {
    cli_.reset();
    server_.reset();
    velmora_.reset();
}

void TestCliCommands::helpAndVersion_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("shows");
    QTest::newRow("program") << QStringList{"--help"} << "Comandos:";
    QTest::newRow("command") << QStringList{"upload", "--help"} << "--dry-run";
    QTest::newRow("status") << QStringList{"status", "--help"} << "--content";
    QTest::newRow("watch") << QStringList{"watch", "--help"} << "até Ctrl-C";
    QTest::newRow("version") << QStringList{"--version"} << "integrador-cli 1.0";
}

void TestCliCommands::helpAndVersion() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, shows);
    const CliRun run = runCli(arguments);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.outText().contains(shows), qPrintable(run.outText()));
    // Help and version answer without contacting the service, even though init() supplies a login
    // and password.
    QCOMPARE(server_->connectionCount(), 0);
}

// Each row has a single mistake and a piece of the message it should bring. The texts are matched
// in part, so wording around them may change.
void TestCliCommands::wrongUsage_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");
    QTest::newRow("no command") << QStringList{} << "Falta o comando.";
    QTest::newRow("unknown command") << QStringList{"mirror"} << "Comando desconhecido: mirror";
    // The message gives the option's name without its dashes.
    QTest::newRow("unknown option")
        << QStringList{"login", "--senha", "x"} << "Opção desconhecida: senha";
    QTest::newRow("option without its value")
        << QStringList{"login", "--login"} << "Falta o valor depois de --login";
    QTest::newRow("create without prefix")
        << QStringList{"create", "Jogo"} << "Uso: integrador-cli create NOME PREFIXO";
    QTest::newRow("upload without folder")
        << QStringList{"upload", "--adventure", "cast"} << "--folder PASTA";
    // File names alone don't narrow an upload; they need --only, and the next row is the reverse
    // case.
    QTest::newRow("files without --only")
        << QStringList{"upload", "--adventure", "cast", "--folder", "Jogo", "a.scp"}
        << "Os ARQUIVOs vão com --only.";
    QTest::newRow("--only without files")
        << QStringList{"upload", "--adventure", "cast", "--folder", "Jogo", "--only"}
        << "--only precisa de pelo menos um ARQUIVO.";
    QTest::newRow("watch without folder")
        << QStringList{"watch", "--adventure", "cast"} << "Uso: integrador-cli watch";
    QTest::newRow("watch with files")
        << QStringList{"watch", "--adventure", "cast", "--folder", "Jogo", "a.scp"}
        << "Uso: integrador-cli watch";
    QTest::newRow("status without adventure")
        << QStringList{"status", "--folder", "Jogo"} << "--adventure PREFIXO";
    QTest::newRow("bad site root")
        << QStringList{"login", "--site-root", "ftp://x/"} << "não é um endereço http://";
    QTest::newRow("missing Velmora folder") << QStringList{"login", "--velmora", "/nao/existe"}
                                            << "A pasta Velmora \"/nao/existe\" não existe.";
    QTest::newRow("new account without e-mail")
        << QStringList{"new-account", "--login", "lu", "--name", "Lu"} << "--email EMAIL";
}

void TestCliCommands::wrongUsage() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    const CliRun run = runCli(arguments);
    // Messages go to the error output, and nothing reaches the service: arguments are checked
    // before any login.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.errText().contains(says), qPrintable(run.errText()));
    QCOMPARE(server_->connectionCount(), 0);
}

void TestCliCommands::login() {
    // One reply for the login and one for the list that follows it, in that order.
    server_->enqueue(Reply::ok(loginReply()));
    server_->enqueue(Reply::ok("Ok\r\nCastelo|cast\r\nJogo|jgo"));
    const CliRun run = runCli({"login"});
    QCOMPARE(run.exitCode, 0);
    // Exactly two requests, both carrying the login and password.
    QCOMPARE(targets(*server_), (QList<QByteArray>{kRoot + "velLog.php?Login=ana&Senha=p w&9",
                                                   kRoot + "velList.php?Login=ana&Senha=p w&9"}));
    const QString out = run.outText();
    // Each line is looked for by itself, so their order is not pinned. "Ana_Maria_Silva" has
    // become "Ana Maria Silva", and the count of 2 comes from the two lines of the list reply.
    for (const char* line :
         {"Login: ana", "Nome: Ana Maria Silva", "E-mail: ana@example.test", "Idx: 42", "Vip: vip1",
          "Elemts: 8", "CDA: 9", "Valid: 2027-01-01", "Adventures: 2"}) {
        QVERIFY2(out.contains(QLatin1String(line)), line);
    }
}

void TestCliCommands::loginRefused_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("text");
    // A reply that doesn't begin with "Ok" is a refusal, and its first line is the message
    // expected on the error output.
    QTest::newRow("wrong password") << QByteArray("Senha incorreta!\r\nmais") << "Senha incorreta!";
    // This one begins with "Ok" and is complete; the "*" in its last field alone turns it into a
    // refusal.
    QTest::newRow("blocked") << loginReply("*") << "Este cadastro está bloqueado!";
}

void TestCliCommands::loginRefused() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, text);
    server_->enqueue(Reply::ok(reply));
    const CliRun run = runCli({"login"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errText().contains(text), qPrintable(run.errText()));
    QVERIFY(run.out.isEmpty());
    // The login is the sole request: after a refusal the adventure list is not asked for.
    QCOMPARE(server_->requests().size(), 1);
}

void TestCliCommands::noServiceIsExitThree() {
    // The address is copied before the service is destroyed, leaving a root where nothing answers.
    const QString root = server_->root();
    server_.reset();
    CliProcess cli(root, velmora_->path());
    // This wrapper is new, so it needs the login and password that init() gave to cli_.
    cli.setEnv(QStringLiteral("TREVANDA_LOGIN"), QStringLiteral("ana"));
    cli.setEnv(QStringLiteral("TREVANDA_PASSWORD"), kPassword);
    const CliRun run = cli.run({"list"});
    // An unreachable service is 3, apart from the 1 of a refused login, so scripts can tell when
    // trying again makes sense.
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.errText().contains(QStringLiteral("Tente novamente!")), qPrintable(run.errText()));
}

void TestCliCommands::list_data() {
    QTest::addColumn<bool>("json");
    QTest::newRow("text") << false;
    QTest::newRow("json") << true;
}

void TestCliCommands::list() {
    QFETCH(bool, json);
    server_->enqueue(Reply::ok(loginReply()));
    server_->enqueue(Reply::ok("Ok\r\nCastelo Assombrado|cast\r\nJogo|jgo"));
    const CliRun run = runCli(json ? QStringList{"list", "--json"} : QStringList{"list"});
    QCOMPARE(run.exitCode, 0);
    if (!json) {
        // Prefix, tab, name, one adventure a line in the service's order. The exact match keeps
        // other text out of output meant to be piped.
        QCOMPARE(run.outText(), QStringLiteral("cast\tCastelo Assombrado\njgo\tJogo\n"));
        return;
    }
    // If the output were not a JSON object, these calls would give an empty array and the size
    // check would fail.
    const QJsonArray adventures =
        QJsonDocument::fromJson(run.out).object().value("adventures").toArray();
    QCOMPARE(adventures.size(), 2);
    QCOMPARE(adventures.at(0).toObject().value("prefix").toString(), QStringLiteral("cast"));
    QCOMPARE(adventures.at(0).toObject().value("name").toString(),
             QStringLiteral("Castelo Assombrado"));
    QCOMPARE(adventures.at(1).toObject().value("prefix").toString(), QStringLiteral("jgo"));
}

void TestCliCommands::create_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QByteArray>("reply");  // empty: nothing is asked
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("text");
    QTest::newRow("made") << "novo" << QByteArray("Ok") << 0 << "Adventure criado com sucesso!!!";
    // The service answers in Latin-1, where the byte e1 is "á"; the expected text proves it was
    // decoded.
    QTest::newRow("taken prefix") << "cast" << QByteArray("Prefixo j\xe1 existe!") << 1
                                  << "Prefixo já existe!";
    // Two characters, one below the minimum of three. This is caught by the program itself, hence
    // status 2 and no reply.
    QTest::newRow("short prefix") << "ab" << QByteArray() << 2
                                  << "Prefixo deve ter entre 3 e 6 caracteres!!!";
}

void TestCliCommands::create() {
    QFETCH(QString, prefix);
    QFETCH(QByteArray, reply);
    QFETCH(int, exitCode);
    QFETCH(QString, text);
    // These two are queued in every row, because even the prefix that is too short is refused
    // after the login and the list.
    server_->enqueue(Reply::ok(loginReply()));
    server_->enqueue(Reply::ok("Ok\r\nCastelo|cast"));
    // Queued when the creation is really asked for: its answer, then a list that includes the new
    // adventure.
    if (!reply.isEmpty()) {
        server_->enqueue(Reply::ok(reply));
        server_->enqueue(Reply::ok("Ok\r\nCastelo|cast\r\nMeu Jogo|novo"));
    }
    const CliRun run = runCli({"create", "Meu Jogo", prefix});
    QCOMPARE(run.exitCode, exitCode);
    // Success is told on the standard output and a refusal on the error output, so the row's
    // status picks the stream to search.
    QVERIFY2((exitCode == 0 ? run.outText() : run.errText()).contains(text),
             qPrintable(run.outText() + run.errText()));
    if (reply.isEmpty()) {
        QCOMPARE(server_->requests().size(), 2);
        return;
    }
    // The third request, after login and list. Idx=42 is taken from the login reply, and "Meu
    // Jogo" travels as "Meu_Jogo".
    QCOMPARE(targets(*server_).at(2), kRoot + "vebNwAdv.php?Login=ana&Senha=p w&9&Pfx=" +
                                          prefix.toLatin1() + "&Idx=42&Nom=Meu_Jogo");
}

void TestCliCommands::newAccount() {
    server_->enqueue(Reply::ok("Conta criada!\r\nVerifique seu e-mail."));
    // --login overrides the "ana" of the environment, while the password still comes from there.
    const CliRun run = runCli(
        {"new-account", "--login", "lu", "--email", "lu@example.test", "--name", "Luiza de Souza"});
    QCOMPARE(run.exitCode, 0);
    // A single request: an account that doesn't exist yet can't log in first. Spaces in the name
    // become underscores, as they do for an adventure.
    QCOMPARE(targets(*server_),
             QList<QByteArray>{kRoot + "velNwUsr.php?Login=lu&Senha=p w&9&Email=lu@example.test&"
                                       "Nome=Luiza_de_Souza"});
    QVERIFY2(run.outText().contains(QStringLiteral("Conta criada!")), qPrintable(run.outText()));
}

void TestCliCommands::openPage() {
    // The test depends on finding its own xdg-open through PATH, so it is skipped where that is
    // not how pages are opened.
    if (!desktopOpenerOnPath()) {
        QSKIP("the desktop's opener can't be replaced here");
    }
    // The desktop's opener is replaced by one that records what it was asked to open.
    const QString bin = velmora_->filePath("bin");
    QVERIFY(QDir().mkpath(bin));
    const QString opened = velmora_->filePath("opened");
    QFile opener(bin + "/xdg-open");
    QVERIFY(opener.open(QIODevice::WriteOnly));
    // It also records whether it inherited the password.
    opener.write("#!/bin/sh\nprintf '%s\\n' \"$1\" \"${TREVANDA_PASSWORD:-none}\" > '" +
                 opened.toLocal8Bit() + "'\n");
    // Closed before the run, so that the script is completely written when it is started.
    opener.close();
    opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The replacement's folder comes first and is found before a real opener; the other two keep
    // the system's usual tools within reach.
    cli_->setEnv(QStringLiteral("PATH"), bin + ":/usr/bin:/bin");

    server_->enqueue(Reply::ok(loginReply()));
    server_->enqueue(Reply::ok("Ok\r\nCastelo|cast"));
    server_->enqueue(Reply::ok("Ok"));
    server_->enqueue(Reply::ok("Ok"));
    server_->enqueue(Reply::ok("Ok"));
    const CliRun run = runCli({"open-page", "--adventure", "cast"});
    QCOMPARE(run.exitCode, 0);
    // Built from both replies: Idx=42 from the login and the prefix from the chosen adventure.
    const QString page = server_->root() + "html/vastrema/velmora.php?Idx=42&Pfx=cast";
    QCOMPARE(run.outText().trimmed(), page);
    // The opener may still be running when the program ends, so the file is polled for up to ten
    // seconds. "none" on the second line means the opener did not receive the password variable.
    QTRY_COMPARE_WITH_TIMEOUT(readText(opened), page + "\nnone\n", 10000);
}

void TestCliCommands::loginFromSettingsFile_data() {
    QTest::addColumn<QString>("loginOption");
    QTest::addColumn<bool>("usesRemembered");
    // An empty option means that --login is left out and the file supplies the login too.
    QTest::newRow("remembered login") << QString() << true;
    QTest::newRow("same login given") << "ana" << true;
    // Another login never gets the remembered password: with no other source, it is usage.
    QTest::newRow("other login") << "bia" << false;
}

void TestCliCommands::loginFromSettingsFile() {
    QFETCH(QString, loginOption);
    QFETCH(bool, usesRemembered);
    // Lines 3 to 5 of the settings file: login, password, remember mark.
    QFile settings(velmora_->filePath("integrador.ini"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("\r\n\r\nana\r\nlembrada\r\n*\r\n");
    settings.close();
    // init() set both variables; without removing them the settings file would not be what
    // decides.
    cli_->unsetEnv(QStringLiteral("TREVANDA_LOGIN"));
    cli_->unsetEnv(QStringLiteral("TREVANDA_PASSWORD"));
    server_->enqueue(Reply::ok(loginReply()));
    server_->enqueue(Reply::ok("Ok"));
    const CliRun run = runCli(loginOption.isEmpty() ? QStringList{"login"}
                                                    : QStringList{"login", "--login", loginOption});
    // The remembered password belongs to ana. For bia none is left, so the run ends as wrong usage
    // without a connection, and the queued replies stay unused.
    if (!usesRemembered) {
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(server_->connectionCount(), 0);
        return;
    }
    QCOMPARE(run.exitCode, 0);
    // Both values come from the file, whose password is stored here as plain text.
    QCOMPARE(targets(*server_).at(0), kRoot + "velLog.php?Login=ana&Senha=lembrada");
    // Only read: the file is as it was.
    QCOMPARE(readText(velmora_->filePath("integrador.ini")),
             QStringLiteral("\r\n\r\nana\r\nlembrada\r\n*\r\n"));
}

void TestCliCommands::passwordNeverInProcessListOrErrors() {
    // The service sends nothing until release(), which keeps the program alive in mid-login while
    // its command line is read.
    server_->enqueue(Reply::raw({}).heldUntilRelease(Reply::ok(loginReply()).bytes));
    server_->enqueue(Reply::ok("Ok"));
    std::optional<QByteArray> commandLine;
    // Runs while the program is alive. Waiting for the first request makes sure that it has
    // already taken up the password before its command line is inspected.
    const CliRun held = cli_->run({"login"}, [&](qint64 pid) {
        QVERIFY(server_->waitForRequests(1));
        commandLine = commandLineOf(pid);
        server_->release();
    });
    QCOMPARE(held.exitCode, 0);
    // Where the system shows command lines to every user.
    if (commandLine) {
        // Finding the command's name shows that the right command line was read, so the password's
        // absence means something.
        QVERIFY(commandLine->contains("login"));
        QVERIFY(!commandLine->contains(kPassword.toLatin1()));
    }

    // Nor in what a failure says: an error status, a short reply, a broken one.
    for (const Reply& reply : {Reply::raw("HTTP/1.1 500 Erro\r\nContent-Length: 0\r\n\r\n"),
                               Reply::ok("Ok\r\nana"), Reply::raw("garbage\r\n\r\n").closing()}) {
        // One reply per run, as each of these fails at the login. "Ok\r\nana" has two of the
        // twelve fields, and the last reply isn't HTTP at all.
        server_->enqueue(reply);
        const CliRun run = runCli({"login"});
        QCOMPARE(run.exitCode, 3);
        // There must be a message; otherwise the searches below would pass on empty output.
        QVERIFY(!run.err.isEmpty());
        QVERIFY2(!run.err.contains(kPassword.toLatin1()), run.err.constData());
        QVERIFY2(!run.out.contains(kPassword.toLatin1()), run.out.constData());
    }
}

// Runs without a window, on a QCoreApplication; the .moc include below supplies the meta-object
// code for the class defined above.
QTEST_GUILESS_MAIN(TestCliCommands)
#include "tst_clicommands.moc"
