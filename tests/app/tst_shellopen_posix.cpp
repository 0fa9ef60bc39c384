/*
 * Plants a shell script under an awkward name, starts it through openWithShell while another
 * folder is current, and then reads the report the script leaves beside itself. The start is not
 * waited for, so the test polls until the report is complete.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/ShellOpen.h"
#include "support/ScopedProcessSettings.h"

// Starting a local program: directly, in the working folder, never through a command line.
class TestShellOpen : public QObject {
    Q_OBJECT
  private slots:
    void startsTheProgramInTheWorkingFolder();
};

void TestShellOpen::startsTheProgramInTheWorkingFolder() {
    QTemporaryDir dir;
    QDir root(dir.path());
    QVERIFY(root.mkpath(QStringLiteral("jogo")));
    QVERIFY(root.mkpath(QStringLiteral("trabalho")));
    // A name a command line would read as two commands.
    const QString program = root.filePath(QStringLiteral("jogo/Meu jogo;touch invadido.exe"));
    QFile script(program);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // $0 is the path the script was started by, so the report lands in jogo whatever the working
    // folder is.
    script.write(
        "#!/bin/sh\npwd > \"$(dirname \"$0\")/iniciado.txt\"\necho \"$#\" >> "
        "\"$(dirname \"$0\")/iniciado.txt\"\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    {
        ScopedProcessSettings settings;
        QVERIFY(settings.setCurrentFolder(root.filePath(QStringLiteral("trabalho"))));
        openWithShell(program, QString());
    }

    const QString startedPath = root.filePath(QStringLiteral("jogo/iniciado.txt"));
    // Empty until the report exists, which keeps the poll going.
    auto written = [&] {
        QFile started(startedPath);
        return started.open(QIODevice::ReadOnly) ? started.readAll() : QByteArray();
    };
    // The script writes two lines: its working folder and its argument count.
    QTRY_VERIFY_WITH_TIMEOUT(written().count('\n') >= 2, 10000);
    const QList<QByteArray> lines = written().split('\n');
    // Both sides are made canonical, since a temporary folder can be reached through a symbolic
    // link.
    QCOMPARE(QDir(QString::fromLocal8Bit(lines.value(0))).canonicalPath(),
             QDir(root.filePath(QStringLiteral("trabalho"))).canonicalPath());
    QCOMPARE(lines.value(1), QByteArray("0"));
    // Split at the semicolon, the name would have run "touch invadido.exe" in the current folder.
    QVERIFY(!QFile::exists(root.filePath(QStringLiteral("trabalho/invadido.exe"))));
    QVERIFY(!QFile::exists(root.filePath(QStringLiteral("jogo/invadido.exe"))));
}

QTEST_GUILESS_MAIN(TestShellOpen)
#include "tst_shellopen_posix.moc"
