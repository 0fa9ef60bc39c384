// The window and integrador-cli keep the login in the same settings file: what the terminal
// remembers while a window is open outlives the window's close.
#include <QtTest>

#include "support/CliProcess.h"
#include "support/FormFixture.h"
#include "support/RequestBytes.h"
#include "support/ScopedProcessSettings.h"
#include "support/ScriptedServer.h"

using Reply = ScriptedServer::Reply;

class TestSharedSettings : public QObject {
    Q_OBJECT
  private slots:
    void terminalLoginRememberedWhileTheWindowIsOpen();
};

void TestSharedSettings::terminalLoginRememberedWhileTheWindowIsOpen() {
    ScriptedServer server;
    server.setRoute([](const QByteArray& request) {
        if (requestTarget(request).contains("velLog.php")) {
            return Reply::ok(
                "Ok\r\nbia\r\nBia\r\nbia@example.test\r\n7\r\nvip1\r\n-\r\n8\r\n9"
                "\r\n-\r\n2027-01-01\r\n-");
        }
        return Reply::ok("Ok");
    });
    ScopedProcessSettings settings;
    settings.setSiteRoot(server.root());
    // The program folder is the Velmora folder the terminal works in.
    FormFixture window;
    CliProcess cli(server.root(), window.dir.path());
    cli.setEnv(QStringLiteral("TREVANDA_LOGIN"), QStringLiteral("bia"));
    cli.setEnv(QStringLiteral("TREVANDA_PASSWORD"), QStringLiteral("senha-da-bia"));
    const CliRun remember = cli.run({"login", "--remember"});
    QVERIFY2(remember.exitCode == 0, qPrintable(remember.errText()));

    // The window closes, writing its settings.
    window.form.reset();

    cli.unsetEnv(QStringLiteral("TREVANDA_LOGIN"));
    cli.unsetEnv(QStringLiteral("TREVANDA_PASSWORD"));
    const qsizetype before = server.requests().size();
    const CliRun later = cli.run({"login"});
    QVERIFY2(later.exitCode == 0, qPrintable(later.errText()));
    QVERIFY(server.requests().size() > before);
    QCOMPARE(requestTarget(server.requests().at(before).bytes),
             QByteArray("/velmora/zanpo/velLog.php?Login=bia&Senha=senha-da-bia"));
}

QTEST_MAIN(TestSharedSettings)
#include "tst_shared_settings.moc"
