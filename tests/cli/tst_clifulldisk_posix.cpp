// integrador-cli download onto a disk that fills up: the file that did not fit is named with
// the disk's reason, and nothing of it is left behind.
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "support/AdventureFolders.h"
#include "support/CliProcess.h"
#include "support/ScriptedServer.h"

using Reply = ScriptedServer::Reply;

namespace {

constexpr int kWaitMs = 30000;

// The login, the list and the adventure's three lists, the media list naming `media`.
void enqueuePrelude(ScriptedServer& server, const QByteArray& media) {
    answerPrelude(server, "Ok", "Ok", media);
}

}  // namespace

class TestCliFullDisk : public QObject {
    Q_OBJECT
  private slots:
    void downloadOntoAFullDisk();

  private:
    std::unique_ptr<ScriptedServer> server_ = std::make_unique<ScriptedServer>();
};

// A picture larger than the room left on the disk (a small memory disk, where the system lets
// the test make one): named, with the disk's reason, and nothing of it left behind.
void TestCliFullDisk::downloadOntoAFullDisk() {
    if (::geteuid() != 0) {
        QSKIP("making a small disk needs root");
    }
    QTemporaryDir place;
    const auto mount = [&](const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("mount"), arguments);
        return process.waitForFinished(kWaitMs) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    };
    if (!mount({"-t", "tmpfs", "-o", "size=256k", "tmpfs", place.path()})) {
        QSKIP("no memory disk can be made here");
    }
    const auto unmount =
        qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {place.path()}); });
    auto cli = loggedInCli(server_->root(), place.path());
    QVERIFY(makeEmptyAdventure(place.path(), "Jogo"));
    const QString target = place.path() + "/Jogo/";
    enqueuePrelude(*server_, "Ok\r\nfoto.png");
    server_->enqueue(Reply::ok("Ok"));            // the scripts' list
    server_->enqueue(Reply::ok("Ok"));            // the objects' list
    server_->enqueue(Reply::ok("Ok\r\n[jogo]"));  // the definitions file
    server_->enqueue(Reply::ok("Ok\r\nfoto.png"));
    server_->enqueue(Reply::ok(QByteArray(1 << 20, 'f')));
    const CliRun run = cli->run({"download", "--adventure", "cast", "--folder", "Jogo"});
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.errText().contains(QStringLiteral("foto.png: não baixado: ")) &&
                 run.errText().contains(QStringLiteral("disco cheio")),
             qPrintable(run.errText()));
    QVERIFY(!QFile::exists(target + "foto.png"));
    QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden).filter(".part"), QStringList());
}

QTEST_GUILESS_MAIN(TestCliFullDisk)
#include "tst_clifulldisk_posix.moc"
