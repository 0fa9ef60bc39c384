// integrador-cli's exit status for each way a command ends, as its manual says, and the texts
// that go with them: where and why the service was not reached, and --verbose's request lines
// with the password masked.
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include "support/AdventureFolders.h"
#include "support/AdventureService.h"
#include "support/CliProcess.h"
#include "support/ScriptedServer.h"

using Reply = ScriptedServer::Reply;

namespace {

// Handed to the client through its environment by cliFor(). Two tests search stderr for this exact
// text, so it must not occur in anything else the client prints.
const QString kPassword = QStringLiteral("segredo42");

// A port on 127.0.0.1 where nothing listens.
quint16 closedPort() {
    // listen() without a port number lets the system choose a free one. Closing the probe releases
    // that port, so a later connection to it is refused at once instead of waiting for a timeout.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost)) {
        // 0 is never a port one can connect to, so it serves as the failure value, which the
        // caller checks.
        return 0;
    }
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace

// Each test runs the client as its own process against a local scripted server, then checks the
// exit code and parts of stdout and stderr. Qt Test calls init() and cleanup() around every data
// row as well as every plain test, so no row sees the server or folder of another.
class TestCliExitCodes : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void eachEndHasItsCode_data();
    void eachEndHasItsCode();
    void unreachableSaysWhereAndWhy();
    void verboseShowsEachRequestMasked_data();
    void verboseShowsEachRequestMasked();

  private:
    std::unique_ptr<CliProcess> cliFor(const QString& siteRoot) const;

    std::unique_ptr<ScriptedServer> server_;
    std::unique_ptr<QTemporaryDir> velmora_;
};

void TestCliExitCodes::init() {
    server_ = std::make_unique<ScriptedServer>();
    velmora_ = std::make_unique<QTemporaryDir>();
    QVERIFY(makeEmptyAdventure(velmora_->path(), "Jogo"));
    const QString folder = velmora_->path() + "/Jogo/";
    // These two files pair with the service's lists: a.scp with the script name "a" and c.png with
    // the media name "c.png". Renaming one here makes the sides differ in the status rows.
    QVERIFY(writeFile(folder + "a.scp", "linha\n"));
    QVERIFY(writeFile(folder + "c.png", "imagem"));
}

void TestCliExitCodes::cleanup() {
    server_.reset();
    velmora_.reset();
}

// Takes the address as a parameter so that a test can point the client at a port without a server.
// Login and password go in as environment variables, which is why no argument list in this class
// carries them.
std::unique_ptr<CliProcess> TestCliExitCodes::cliFor(const QString& siteRoot) const {
    auto cli = std::make_unique<CliProcess>(siteRoot, velmora_->path());
    cli->setEnv(QStringLiteral("TREVANDA_LOGIN"), QStringLiteral("ana"));
    cli->setEnv(QStringLiteral("TREVANDA_PASSWORD"), kPassword);
    return cli;
}

void TestCliExitCodes::eachEndHasItsCode_data() {
    QTest::addColumn<QStringList>("arguments");
    // Empty means the row has no login answer of its own, and the login then gets the default
    // Reply.
    QTest::addColumn<QByteArray>("loginAnswer");
    QTest::addColumn<QByteArray>("scriptAnswer");
    QTest::addColumn<QByteArray>("mediaAnswer");
    QTest::addColumn<QByteArray>("scriptList");  // the service's scripts
    QTest::addColumn<int>("exitCode");
    // An empty text here or in "err" checks nothing, since every string contains the empty one. It
    // doesn't demand that the stream be empty.
    QTest::addColumn<QString>("out");  // a part of stdout
    QTest::addColumn<QString>("err");  // a part of stderr

    const QStringList upload{"upload", "--adventure", "cast", "--folder", "Jogo"};
    const QStringList status{"status", "--adventure", "cast", "--folder", "Jogo"};
    // A list reply is "Ok" followed by one name per line, so this one holds the single script "a".
    const QByteArray same = "Ok\r\na";
    QTest::newRow("upload done") << upload << QByteArray() << QByteArray("Ok")
                                 << QByteArray("Recebido") << same << 0 << "c.png: Recebido"
                                 << "";
    // The service's answer to a media file is shown, never judged.
    QTest::newRow("media refused by its answer")
        << upload << QByteArray() << QByteArray("Ok") << QByteArray("Arquivo recusado!") << same
        << 0 << "c.png: Arquivo recusado!"
        << "";
    // The folder has one script, a.scp, hence the count of 1 in the expected text.
    QTest::newRow("script refused") << upload << QByteArray() << QByteArray("Script recusado")
                                    << QByteArray("Recebido") << same << 1 << ""
                                    << "O Trevanda recusou 1 arquivo(s).";
    QTest::newRow("wrong password") << upload << QByteArray("Senha incorreta!") << QByteArray("Ok")
                                    << QByteArray("Recebido") << same << 1 << ""
                                    << "Senha incorreta!";
    // --folder is left out, so the command ends with the usage text and code 2, whatever the
    // answer columns hold.
    QTest::newRow("usage") << QStringList{"upload", "--adventure", "cast"} << QByteArray()
                           << QByteArray("Ok") << QByteArray("Recebido") << same << 2 << ""
                           << "Uso: integrador-cli upload";
    QTest::newRow("status, sides equal, --exit-code")
        << (status + QStringList{"--exit-code"}) << QByteArray() << QByteArray("Ok")
        << QByteArray("Recebido") << same << 0 << "a.scp"
        << "";
    // The service lists "a" and "z" while the folder has only a.scp, so z is reported as being
    // only on the service. With --exit-code that difference gives 1; the next row has the same
    // lists without the option and expects 0.
    QTest::newRow("status, sides differ, --exit-code")
        << (status + QStringList{"--exit-code"}) << QByteArray() << QByteArray("Ok")
        << QByteArray("Recebido") << QByteArray("Ok\r\na\r\nz") << 1 << "só no Trevanda"
        << "";
    QTest::newRow("status, sides differ, without --exit-code")
        << status << QByteArray() << QByteArray("Ok") << QByteArray("Recebido")
        << QByteArray("Ok\r\na\r\nz") << 0 << "só no Trevanda"
        << "";
}

void TestCliExitCodes::eachEndHasItsCode() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, loginAnswer);
    QFETCH(QByteArray, scriptAnswer);
    QFETCH(QByteArray, mediaAnswer);
    QFETCH(QByteArray, scriptList);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    AdventureService service;
    service.scripts = scriptList;
    service.media = "Ok\r\nc.png";
    // Captures by copy, so the function keeps its own answers. Targets are matched by script name,
    // as the login and password travel in the query string after it.
    service.answer = [=](const QByteArray& target) {
        if (target.contains("velLog.php") && !loginAnswer.isEmpty()) {
            return Reply::ok(loginAnswer);
        }
        if (target.contains("velPtScp.php")) {
            return Reply::ok(scriptAnswer);
        }
        if (target.contains("velPtImg.php")) {
            return Reply::ok(mediaAnswer);
        }
        return Reply();
    };
    server_->setRoute(service.route());
    const CliRun run = cliFor(server_->root())->run(arguments);
    // QVERIFY2 instead of QCOMPARE, so that a wrong code is reported together with what the client
    // wrote to stderr.
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.errText()));
    QVERIFY2(run.outText().contains(out), qPrintable(run.outText()));
    QVERIFY2(run.errText().contains(err), qPrintable(run.errText()));
}

// After the window's own text, the service's address and the system's reason.
void TestCliExitCodes::unreachableSaysWhereAndWhy() {
    const quint16 port = closedPort();
    QVERIFY(port != 0);
    const QString root = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    const CliRun run = cliFor(root)->run({"upload", "--adventure", "cast", "--folder", "Jogo"});
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(
        run.errText().contains(QStringLiteral("Tente novamente! (%1: conexão recusada)").arg(root)),
        qPrintable(run.errText()));
    // The password is part of each request's address, so an error text quoting the full address
    // would reveal it.
    QVERIFY(!run.errText().contains(kPassword));
}

void TestCliExitCodes::verboseShowsEachRequestMasked_data() {
    QTest::addColumn<QString>("option");
    QTest::newRow("-v") << "-v";
    QTest::newRow("--verbose") << "--verbose";
}

void TestCliExitCodes::verboseShowsEachRequestMasked() {
    QFETCH(QString, option);
    server_->setRoute(AdventureService().route());
    const CliRun run = cliFor(server_->root())->run({option, "list"});
    QCOMPARE(run.exitCode, 0);
    // -v is not --version: the command ran and printed its list.
    QVERIFY2(run.outText().contains(QStringLiteral("cast")), qPrintable(run.outText()));
    // The line break in the expected text proves that the line ends right after the mask, with no
    // rest of the password behind it.
    QVERIFY2(run.errText().contains(
                 QStringLiteral("GET /velmora/zanpo/velLog.php?Login=ana&Senha=***\n")),
             qPrintable(run.errText()));
    QVERIFY2(run.errText().contains(
                 QStringLiteral("GET /velmora/zanpo/velList.php?Login=ana&Senha=***\n")),
             qPrintable(run.errText()));
    QVERIFY(!run.errText().contains(kPassword));
    // One login and one list request. Counted before the quiet run below, which uses the same
    // server.
    QCOMPARE(server_->requests().size(), 2);

    // The same command without the option, to show that the request lines come from it alone.
    const CliRun quiet = cliFor(server_->root())->run({"list"});
    QCOMPARE(quiet.exitCode, 0);
    QVERIFY2(!quiet.errText().contains(QStringLiteral("GET ")), qPrintable(quiet.errText()));
}

QTEST_GUILESS_MAIN(TestCliExitCodes)
#include "tst_cliexitcodes.moc"
