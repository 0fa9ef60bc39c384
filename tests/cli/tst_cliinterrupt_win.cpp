// Ctrl-Break during integrador-cli's download on Windows, against a scripted service: the file
// it receives stops, no partial file stays and the old copy is whole, and the program exits
// 130, as after Ctrl-C. The child shares the test's console in a process group of its own, so
// the console's event reaches it alone (Ctrl-C can't be sent to one group: a new group ignores
// it; Ctrl-Break takes the same road in the program).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "support/AdventureFolders.h"
#include "support/CliProcess.h"
#include "support/ScriptedServer.h"

using Reply = ScriptedServer::Reply;

namespace {

constexpr int kWaitMs = 30000;

// The login, the list and the adventure's three lists.
constexpr int kPrelude = 5;
// Everything in the folder, hidden and system files included, with its size.
QStringList listing(const QString& folder) {
    QStringList entries;
    for (const QFileInfo& entry : QDir(folder).entryInfoList(
             QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)) {
        entries << entry.fileName() + QLatin1Char(' ') + QString::number(entry.size());
    }
    return entries;
}

bool waitUntil(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(kWaitMs);
    for (int round = 0; round < kWaitMs / 20; ++round) {
        if (condition()) {
            return true;
        }
        if (deadline.hasExpired()) {
            break;
        }
        QTest::qWait(20);
    }
    return condition();
}

}  // namespace

class TestCliInterruptWin : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void interruptedDownloadLeavesNoPartial();
};

// A test run without a console (by a pipe, as CTest runs it) makes one for the child to share.
void TestCliInterruptWin::initTestCase() {
    if (GetConsoleWindow() == nullptr) {
        HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
        if (output == INVALID_HANDLE_VALUE) {
            if (AllocConsole() == 0) {
                QSKIP("no console to share with the program here");
            }
        } else {
            CloseHandle(output);
        }
    }
}

void TestCliInterruptWin::interruptedDownloadLeavesNoPartial() {
    ScriptedServer server;
    QTemporaryDir velmora;
    QVERIFY(velmora.isValid());
    QVERIFY(makeEmptyAdventure(velmora.path(), "Jogo"));
    const QString folder = velmora.path() + "/Jogo/";
    const QByteArray old = "old picture";
    QVERIFY(writeFile(folder + "p0.png", old));

    answerPrelude(server);
    for (const QByteArray& body : {QByteArray("Ok"), QByteArray("Ok"), QByteArray("Ok\r\n[jogo]"),
                                   QByteArray("Ok\r\np0.png\r\np1.png")}) {
        server.enqueue(Reply::ok(body));
    }
    const int size = 400 * 1024;
    const QByteArray head =
        "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(size) + "\r\n\r\n";
    for (int i = 0; i < 2; ++i) {
        // 2 KiB every 50 ms: well over the client's slowest pace, ten seconds in all.
        server.enqueue(Reply::raw(head).trickling(50, QByteArray(size, 'x'), 2048));
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TREVANDA_SITE_ROOT", server.root());
    env.insert("TREVANDA_LOGIN", "ana");
    env.insert("TREVANDA_PASSWORD", "pw");
    QProcess cli;
    cli.setProcessEnvironment(env);
    cli.setWorkingDirectory(velmora.path());
    cli.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* arguments) {
        arguments->flags &= ~DWORD(CREATE_NO_WINDOW | DETACHED_PROCESS | CREATE_NEW_CONSOLE);
        arguments->flags |= CREATE_NEW_PROCESS_GROUP;
    });
    cli.start(QStringLiteral(INTEGRADOR_CLI_BIN),
              {"download", "--adventure", "cast", "--folder", "Jogo", "--jobs", "1"});
    QVERIFY(cli.waitForStarted(kWaitMs));
    cli.closeWriteChannel();

    const QStringList before = listing(folder);
    const int asked = kPrelude + 4 + 1;
    QVERIFY(server.waitForRequests(asked, kWaitMs));
    // The first picture has begun its new file beside the old one.
    QVERIFY2(waitUntil([&] { return listing(folder) != before; }), qPrintable(before.join(',')));
    if (GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, DWORD(cli.processId())) == 0) {
        // Wine's consoles refuse console events (ERROR_INVALID_HANDLE), headless or not.
        const DWORD error = GetLastError();
        cli.kill();
        cli.waitForFinished(kWaitMs);
        QSKIP(qPrintable(QStringLiteral("this console sends no Ctrl-Break (error %1)").arg(error)));
    }

    QVERIFY(cli.waitForFinished(kWaitMs));
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 130);
    QVERIFY2(err.contains(QStringLiteral("Interrompido")), qPrintable(err));
    QCOMPARE(listing(folder), before);
    QCOMPARE(readFile(folder + "p0.png"), old);
    // The file after the one in flight was never asked for.
    QCOMPARE(server.requests().size(), asked);
}

QTEST_GUILESS_MAIN(TestCliInterruptWin)
#include "tst_cliinterrupt_win.moc"
