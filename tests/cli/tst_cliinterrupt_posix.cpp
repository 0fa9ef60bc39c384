// Ctrl-C and SIGTERM during integrador-cli's transfers, against a scripted service: a download
// stops the file it receives and leaves no partial file; an upload sends the files in flight
// whole and no further one, but waits no answer the service keeps back or drips; a second
// Ctrl-C stops the file being sent too. All exit 130 with the push record saved. A quit signal
// leaves no core file behind.
#include <signal.h>
#include <sys/resource.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include "support/AdventureFolders.h"
#include "support/CliProcess.h"
#include "support/RequestBytes.h"
#include "support/ScriptedServer.h"

using Reply = ScriptedServer::Reply;

namespace {

constexpr int kWaitMs = 30000;
const QString kNotice =
    QStringLiteral("Parando depois do que está sendo enviado; outro Ctrl-C para de imediato.\n");
const QByteArray kRoot = "/velmora/zanpo/";

// The login, the list and the adventure's three lists.
constexpr int kPrelude = 5;
// The hidden files a writer leaves while it writes.
QStringList hiddenFiles(const QString& folder) {
    QStringList hidden = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    hidden.removeIf([](const QString& name) { return !name.startsWith('.'); });
    return hidden;
}

// Every push record the program keeps, whole.
QByteArray pushRecords(const CliProcess& cli) {
    const QString folder = cli.dataHome() + "/integrador/push-records/";
    QByteArray all;
    for (const QString& record : QDir(folder).entryList({"*.json"}, QDir::Files)) {
        all += readFile(folder + record);
    }
    return all;
}

// Whether `signal` waits to be delivered to the process: two of a kind sent before the first
// is taken are one.
bool pending(qint64 pid, int signal) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return false;
    }
    const quint64 bit = quint64(1) << (signal - 1);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigPnd:") || line.startsWith("ShdPnd:")) {
            if (line.mid(7).trimmed().toULongLong(nullptr, 16) & bit) {
                return true;
            }
        }
    }
    return false;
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

class TestCliInterrupt : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void interruptedDownloadLeavesNoPartial_data();
    void interruptedDownloadLeavesNoPartial();
    void stoppedUploadEndsAfterTheFilesInFlight_data();
    void stoppedUploadEndsAfterTheFilesInFlight();
    void quitLeavesNoCoreFile();
    void stopDuringTheLastFileStillSaysStopped();
    void stopEndsAWaitForTheAnswer_data();
    void stopEndsAWaitForTheAnswer();
    void secondInterruptStopsTheFileBeingSent();
    void firstInterruptFinishesTheFileBeingSent();

  private:
    QString folder() const { return velmora_->path() + "/Jogo/"; }

    std::unique_ptr<ScriptedServer> server_;
    std::unique_ptr<QTemporaryDir> velmora_;
    std::unique_ptr<CliProcess> cli_;
};

void TestCliInterrupt::init() {
    server_ = std::make_unique<ScriptedServer>();
    velmora_ = std::make_unique<QTemporaryDir>();
    cli_ = loggedInCli(server_->root(), velmora_->path());
    QVERIFY(makeEmptyAdventure(velmora_->path(), "Jogo"));
}

void TestCliInterrupt::cleanup() {
    cli_.reset();
    server_.reset();
    velmora_.reset();
}

void TestCliInterrupt::interruptedDownloadLeavesNoPartial_data() {
    QTest::addColumn<QString>("jobs");
    QTest::addColumn<int>("inFlight");
    QTest::newRow("one at a time") << "1" << 1;
    QTest::newRow("two at once") << "2" << 2;
}

// Each picture drips slowly; the interrupt comes once every file in flight has begun its
// partial file. The old copy of the first picture stays as it was.
void TestCliInterrupt::interruptedDownloadLeavesNoPartial() {
    QFETCH(QString, jobs);
    QFETCH(int, inFlight);
    const QByteArray old = "old picture";
    QVERIFY(writeFile(folder() + "p0.png", old));
    answerPrelude(*server_);
    QByteArray media = "Ok";
    for (int i = 0; i < inFlight + 1; ++i) {
        media += "\r\np" + QByteArray::number(i) + ".png";
    }
    for (const QByteArray& body :
         {QByteArray("Ok"), QByteArray("Ok"), QByteArray("Ok\r\n[jogo]"), media}) {
        server_->enqueue(Reply::ok(body));
    }
    const int size = 400 * 1024;
    const QByteArray head =
        "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(size) + "\r\n\r\n";
    for (int i = 0; i < inFlight + 1; ++i) {
        // 2 KiB every 50 ms: well over the client's slowest pace, ten seconds in all.
        server_->enqueue(Reply::raw(head).trickling(50, QByteArray(size, 'x'), 2048));
    }

    const int before = kPrelude + 4;
    bool signalled = false;
    const CliRun run = cli_->run(
        {"download", "--adventure", "cast", "--folder", "Jogo", "--jobs", jobs}, [&](qint64 pid) {
            if (!server_->waitForRequests(before + inFlight, kWaitMs)) {
                return;
            }
            if (!waitUntil([&] { return hiddenFiles(folder()).size() >= inFlight; })) {
                return;
            }
            signalled = ::kill(pid_t(pid), SIGINT) == 0;
        });
    QVERIFY2(signalled, qPrintable(run.errText()));
    QCOMPARE(run.exitCode, 130);
    QVERIFY2(run.errText().contains(QStringLiteral("Interrompido")), qPrintable(run.errText()));
    QCOMPARE(hiddenFiles(folder()), QStringList());
    QCOMPARE(readFile(folder() + "p0.png"), old);
    for (int i = 1; i <= inFlight; ++i) {
        QVERIFY(!QFile::exists(folder() + "p" + QString::number(i) + ".png"));
    }
    // The file after those in flight was never asked for.
    QCOMPARE(server_->requests().size(), before + inFlight);
}

void TestCliInterrupt::stoppedUploadEndsAfterTheFilesInFlight_data() {
    QTest::addColumn<QString>("jobs");
    QTest::addColumn<int>("inFlight");
    QTest::newRow("one at a time") << "1" << 1;
    QTest::newRow("two at once") << "2" << 2;
}

// The scripts' answers are held until the signal came; the files in flight are then answered
// and reported, and nothing after them is sent.
void TestCliInterrupt::stoppedUploadEndsAfterTheFilesInFlight() {
    QFETCH(QString, jobs);
    QFETCH(int, inFlight);
    for (const char* name : {"a.scp", "b.scp", "c.scp"}) {
        QVERIFY(writeFile(folder() + name, QByteArray("texto de ") + name));
    }
    QVERIFY(writeFile(folder() + "d.obj", "objeto"));
    answerPrelude(*server_);
    for (int i = 0; i < 6; ++i) {
        server_->enqueue(
            Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n").heldUntilRelease("Ok"));
    }

    bool signalled = false;
    const CliRun run = cli_->run(
        {"upload", "--adventure", "cast", "--folder", "Jogo", "--jobs", jobs}, [&](qint64 pid) {
            if (server_->waitForRequests(kPrelude + inFlight, kWaitMs)) {
                signalled = ::kill(pid_t(pid), SIGTERM) == 0;
            }
            for (int i = 0; i < inFlight; ++i) {
                server_->release();
            }
        });
    QVERIFY2(signalled, qPrintable(run.errText()));
    QCOMPARE(run.exitCode, 130);
    QVERIFY2(run.errText().contains(QStringLiteral("Interrompido")), qPrintable(run.errText()));
    // Said at once: what still goes, and how to stop at once.
    QCOMPARE(run.errText().count(kNotice), 1);
    QVERIFY2(run.errText().contains(QStringLiteral("%1 de ").arg(inFlight)),
             qPrintable(run.errText()));
    const auto requests = server_->requests();
    QCOMPARE(requests.size(), kPrelude + inFlight);
    for (int i = kPrelude; i < requests.size(); ++i) {
        const QByteArray request = withoutBoundary(requests.at(i).bytes);
        QVERIFY(requestTarget(request).startsWith(kRoot + "velPtScp.php?"));
        QVERIFY2(request.contains("texto de "), request.constData());
    }
}

// The last file goes whole, but a stop was asked: the command says so, with its status.
void TestCliInterrupt::stopDuringTheLastFileStillSaysStopped() {
    answerPrelude(*server_);
    // The definitions file is the empty adventure's only file.
    server_->enqueue(
        Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n").heldUntilRelease("Ok"));
    bool signalled = false;
    const CliRun run =
        cli_->run({"upload", "--adventure", "cast", "--folder", "Jogo"}, [&](qint64 pid) {
            if (server_->waitForRequests(kPrelude + 1, kWaitMs)) {
                signalled = ::kill(pid_t(pid), SIGINT) == 0;
            }
            server_->release();
        });
    QVERIFY2(signalled, qPrintable(run.errText()));
    QCOMPARE(run.exitCode, 130);
    QCOMPARE(run.errText().count(kNotice), 1);
    QVERIFY2(run.errText().contains(
                 QStringLiteral("Interrompido, mas a transferência já tinha terminado.")),
             qPrintable(run.errText()));
    QCOMPARE(server_->requests().size(), kPrelude + 1);
}

void TestCliInterrupt::stopEndsAWaitForTheAnswer_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("drips");
    QTest::newRow("upload, a silent answer") << "upload" << false;
    QTest::newRow("upload, a dripping answer") << "upload" << true;
    QTest::newRow("download, a silent answer") << "download" << false;
    QTest::newRow("download, a dripping answer") << "download" << true;
}

// The first file goes through; the service then keeps its answer to the second back, or drips
// it a byte a second (a minute in all). The stop ends that wait: exit 130 long before the
// answer could have come, the first file in the push record.
void TestCliInterrupt::stopEndsAWaitForTheAnswer() {
    QFETCH(QString, command);
    QFETCH(bool, drips);
    const bool upload = command == "upload";
    QVERIFY(writeFile(folder() + "a.scp", "texto de a"));
    QVERIFY(writeFile(folder() + "b.scp", "texto de b"));
    answerPrelude(*server_);
    const QByteArray slowBody = "Ok\r\n" + QByteArray(60, 'x');
    const Reply slow = drips ? Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: " +
                                          QByteArray::number(slowBody.size()) + "\r\n\r\n")
                                   .trickling(1000, slowBody)
                             : Reply::raw({}).stalling();
    if (upload) {
        server_->enqueue(Reply::ok("Ok"));
    } else {
        server_->enqueue(Reply::ok("Ok\r\na\r\nb"));
        server_->enqueue(Reply::ok("Ok\r\ntexto de a"));
    }
    server_->enqueue(slow);
    // The requests before the one kept waiting.
    const int before = kPrelude + (upload ? 1 : 2);

    bool signalled = false;
    QElapsedTimer clock;
    const CliRun run = cli_->run(
        {command, "--adventure", "cast", "--folder", "Jogo", "--jobs", "1"}, [&](qint64 pid) {
            if (server_->waitForRequests(before + 1, kWaitMs)) {
                clock.start();
                signalled = ::kill(pid_t(pid), SIGINT) == 0;
            }
        });
    QVERIFY2(signalled, qPrintable(run.errText()));
    QCOMPARE(run.exitCode, 130);
    // Wide of the second the rule allows, far short of the answer's minute and the client's
    // own limits for a silent service.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(run.errText().contains(QStringLiteral("Interrompido")), qPrintable(run.errText()));
    QCOMPARE(server_->requests().size(), before + 1);
    const QByteArray record = pushRecords(*cli_);
    QVERIFY2(record.contains("a.scp"), record.constData());
    QVERIFY2(!record.contains("b.scp"), record.constData());
    if (!upload) {
        QCOMPARE(readFile(folder() + "a.scp"), QByteArray("texto de a"));
        QCOMPARE(readFile(folder() + "b.scp"), QByteArray("texto de b"));
        QCOMPARE(hiddenFiles(folder()), QStringList());
    }
}

// A large picture goes to a service that reads it slowly, after a script it answered. The
// first Ctrl-C lets the picture go on while its bytes flow; the second stops it where it is:
// the picture never arrives whole, and the command still ends as a stopped one, the script in
// its push record.
void TestCliInterrupt::secondInterruptStopsTheFileBeingSent() {
    QVERIFY(writeFile(folder() + "a.scp", "texto de a"));
    QVERIFY(writeFile(folder() + "grande.png", QByteArray(24 << 20, 'p')));
    answerPrelude(*server_);
    server_->enqueue(Reply::ok("Ok"));  // a.scp
    server_->enqueue(Reply::ok("Ok"));  // the definitions file
    server_->enqueue(Reply::ok("Recebido"));
    // 64 KiB every 50 ms: over the client's slowest pace, twenty seconds for the picture.
    server_->setReadPace(50);

    bool first = false;
    bool second = false;
    QElapsedTimer clock;
    const CliRun run = cli_->run(
        {"upload", "--adventure", "cast", "--folder", "Jogo", "--jobs", "1"}, [&](qint64 pid) {
            // The prelude's connection, one for each text, one for the picture.
            if (!server_->waitForRequests(kPrelude + 2, kWaitMs) ||
                !waitUntil([&] { return server_->connectionCount() >= 4; })) {
                return;
            }
            first =
                ::kill(pid_t(pid), SIGINT) == 0 && waitUntil([&] { return !pending(pid, SIGINT); });
            clock.start();
            second = first && ::kill(pid_t(pid), SIGINT) == 0;
        });
    QVERIFY2(first && second, qPrintable(run.errText()));
    QCOMPARE(run.exitCode, 130);
    // Far short of the twenty seconds the rest of the picture takes.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(run.errText().contains(QStringLiteral("Interrompido")), qPrintable(run.errText()));
    QCOMPARE(server_->requests().size(), kPrelude + 2);
    const QByteArray record = pushRecords(*cli_);
    QVERIFY2(record.contains("a.scp"), record.constData());
    QVERIFY2(!record.contains("grande.png"), record.constData());
}

// The same picture, smaller, and one Ctrl-C: it goes whole, however long the service takes to
// read it, and its answer is waited for; nothing after it goes.
void TestCliInterrupt::firstInterruptFinishesTheFileBeingSent() {
    QVERIFY(writeFile(folder() + "grande.png", QByteArray(8 << 20, 'p')));
    QVERIFY(writeFile(folder() + "vem-depois.png", "p"));
    answerPrelude(*server_);
    server_->enqueue(Reply::ok("Ok"));  // the definitions file
    server_->enqueue(Reply::ok("Recebido"));
    server_->setReadPace(50);

    bool signalled = false;
    const CliRun run = cli_->run(
        {"upload", "--adventure", "cast", "--folder", "Jogo", "--jobs", "1"}, [&](qint64 pid) {
            if (server_->waitForRequests(kPrelude + 1, kWaitMs) &&
                waitUntil([&] { return server_->connectionCount() >= 3; })) {
                signalled = ::kill(pid_t(pid), SIGINT) == 0;
            }
        });
    QVERIFY2(signalled, qPrintable(run.errText()));
    QCOMPARE(run.exitCode, 130);
    QCOMPARE(server_->requests().size(), kPrelude + 2);
    QVERIFY2(run.outText().contains(QStringLiteral("grande.png: Recebido")),
             qPrintable(run.outText()));
    QVERIFY2(pushRecords(*cli_).contains("grande.png"), pushRecords(*cli_).constData());
}

// Ctrl-\ while the password is held: a core file would keep it for whoever reads the dump.
void TestCliInterrupt::quitLeavesNoCoreFile() {
    QFile patternFile(QStringLiteral("/proc/sys/kernel/core_pattern"));
    const QByteArray pattern =
        patternFile.open(QIODevice::ReadOnly) ? patternFile.readAll().trimmed() : QByteArray();
    if (pattern.isEmpty() || pattern.startsWith('|') || pattern.contains('/')) {
        QSKIP("core files do not go to the working folder here");
    }
    rlimit limit{};
    QVERIFY(getrlimit(RLIMIT_CORE, &limit) == 0);
    const rlimit saved = limit;
    limit.rlim_cur = limit.rlim_max;
    QVERIFY(setrlimit(RLIMIT_CORE, &limit) == 0);
    const auto restore = qScopeGuard([&] { setrlimit(RLIMIT_CORE, &saved); });
    const auto coreFiles = [this] {
        return QDir(velmora_->path()).entryList({QStringLiteral("core*")}, QDir::Files);
    };
    const auto quit = [](qint64 pid) { ::kill(pid_t(pid), SIGQUIT); };

    // Another program quit the same way does leave one here: the check below can see a core.
    const CliRun other = cli_->runProgram(QStringLiteral("/bin/sleep"), {"30"}, quit);
    QCOMPARE(other.exitCode, -1);
    if (coreFiles().isEmpty()) {
        QSKIP("no core files are written here");
    }
    for (const QString& core : coreFiles()) {
        QVERIFY(QFile::remove(velmora_->path() + '/' + core));
    }

    server_->enqueue(Reply::raw({}).heldUntilRelease(Reply::ok("Ok").bytes));
    bool quitSent = false;
    const CliRun run = cli_->run({"list"}, [&](qint64 pid) {
        if (server_->waitForRequests(1, kWaitMs)) {
            quit(pid);
            quitSent = true;
        }
        server_->release();
    });
    QVERIFY(quitSent);
    QCOMPARE(run.exitCode, -1);
    QCOMPARE(coreFiles(), QStringList());
}

QTEST_GUILESS_MAIN(TestCliInterrupt)
#include "tst_cliinterrupt_posix.moc"
