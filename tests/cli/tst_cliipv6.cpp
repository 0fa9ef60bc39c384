// A site root whose host is an IPv6 literal, against the stand-in listening on ::1: the
// address in brackets is parsed, connected to and sent as the Host, as curl does.
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include "support/AdventureFolders.h"
#include "support/CliProcess.h"
#include "support/StandIn.h"

class TestCliIpv6 : public QObject {
    Q_OBJECT
  private slots:
    void siteRootOnIpv6Loopback();
};

void TestCliIpv6::siteRootOnIpv6Loopback() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHostIPv6)) {
        QSKIP("this machine has no IPv6 loopback");
    }
    probe.close();
    StandIn standIn(QStringLiteral("::1"));
    QVERIFY2(standIn.start(), qPrintable(standIn.error()));
    QVERIFY(standIn.siteRoot().startsWith(QLatin1String("http://[::1]:")));
    QVERIFY(standIn.addAccount("ana", "s3gredo", "Ana Maria", "ana@example.test"));
    QVERIFY(standIn.addAdventure("cast", "Castelo", "ana"));
    QTemporaryDir velmora;
    QVERIFY(makeEmptyAdventure(velmora.path(), "Castelo"));
    CliProcess cli(standIn.siteRoot(), velmora.path());
    cli.setEnv("TREVANDA_LOGIN", "ana");
    cli.setEnv("TREVANDA_PASSWORD", "s3gredo");

    const CliRun list = cli.run({"list"});
    QCOMPARE(list.exitCode, 0);
    QCOMPARE(list.outText(), QStringLiteral("cast\tCastelo\n"));
    const CliRun status = cli.run({"status", "--adventure", "cast", "--folder", "Castelo"});
    QCOMPARE(status.exitCode, 0);
    QVERIFY2(status.outText().contains(QStringLiteral("Castelo (cast)")), status.out.constData());
}

QTEST_GUILESS_MAIN(TestCliIpv6)
#include "tst_cliipv6.moc"
