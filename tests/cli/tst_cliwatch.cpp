// integrador-cli watch against the stand-in service: each adventure file saved goes once its
// writer is done, whole, with a line carrying the service's answer; other files and deletions
// send nothing; what changed while no watch ran goes at the start; files saved while the
// service is away, at the start or later, go when it is back; Ctrl-C ends it.

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

#include "core/Failure.h"
#include "core/TextLines.h"
#include "net/HttpClient.h"
#include "support/AdventureFolders.h"
#include "support/ChildProcess.h"
#include "support/CliProcess.h"
#include "support/PlatformTraits.h"
#include "support/StandIn.h"
#include "transfer/TransferReply.h"

namespace {

constexpr int kWaitMs = 60000;
const QString kLogin = QStringLiteral("ana");
const QString kPassword = QStringLiteral("s3gredo");
const char kPicture[] = "\x89PNG\r\n\x1a\n picture";
// Bodies over this are refused with an HTTP error: a file the service can't take.
constexpr int kMaxBody = 100 * 1024;
const QStringList kServiceLimits{"--max-body", QString::number(kMaxBody)};

// A running watch and everything it printed so far.
class Watching {
  public:
    explicit Watching(std::unique_ptr<QProcess> process) : process_(std::move(process)) {}
    ~Watching() {
        if (process_ && process_->state() != QProcess::NotRunning) {
            process_->kill();
            process_->waitForFinished(kWaitMs);
        }
    }
    Watching(const Watching&) = delete;
    Watching& operator=(const Watching&) = delete;

    bool started() const { return process_ != nullptr; }
    QProcess& process() { return *process_; }

    // Until stdout holds `text` at least `count` times; false at the deadline or when the
    // watch ended first.
    bool waitOut(const QString& text, int count = 1, int ms = kWaitMs) {
        return waitFor([&] { return out().count(text) >= count; }, ms);
    }
    bool waitErr(const QString& text, int ms = kWaitMs) {
        return waitFor([&] { return err().contains(text); }, ms);
    }
    // Until it has ended; false at the deadline.
    bool waitEnd(int ms = kWaitMs) {
        const bool ended = process_->waitForFinished(ms);
        take();
        return ended;
    }

    QString out() const { return QString::fromUtf8(out_); }
    QString err() const { return QString::fromUtf8(err_); }
    QString printed() const { return out() + err(); }

  private:
    void take() {
        out_ += process_->readAllStandardOutput();
        err_ += process_->readAllStandardError();
    }
    bool waitFor(const std::function<bool()>& condition, int ms) {
        QDeadlineTimer deadline(ms);
        for (int round = 0; round < ms / 10 + 1; ++round) {
            take();
            if (condition()) {
                return true;
            }
            if (deadline.hasExpired() || process_->state() == QProcess::NotRunning) {
                break;
            }
            process_->waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 200)));
        }
        take();
        return condition();
    }

    std::unique_ptr<QProcess> process_;
    QByteArray out_;
    QByteArray err_;
};

// Written in two pieces, as an editor that writes its buffer piece by piece: between them the
// file is half a version. The pause is the writer's pace, not a wait for anything.
void saveInTwoHalves(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const qsizetype half = content.size() / 2;
    QCOMPARE(file.write(content.left(half)), half);
    QVERIFY(file.flush());
    QTest::qSleep(2);
    QCOMPARE(file.write(content.mid(half)), content.size() - half);
    file.close();
}

}  // namespace

class TestCliWatch : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void editIsSent();
    void burstOfSavesGoesWholeAndTheLastLast();
    void newFilesAreSent();
    void renameSendsTheNewName();
    void deletionsAndOtherFilesSendNothing();
    void fileTheServiceCantTakeHoldsNothingBack();
    void folderGoneAndBack();
    void ctrlCEndsAtOnce();
    void filesWaitWhileTheServiceIsAway();
    void jsonLinesForScripts();
    void changesWhileNoWatchRanGoAtTheStart();
    void startsWhileTheServiceIsDown();
    void caseTwinIsNoDeletion();
    void folderReplacedByALinkSendsNothingFromThere();

  private:
    // Starts a watch on this test's folder; false when it did not come to watching.
    bool startWatch(const QStringList& options = {});
    QString folder() const { return velmora_.path() + '/' + name_ + '/'; }
    // The service's copy of a script or object (by file name), or of a media file.
    std::optional<QByteArray> serviceCopy(const QString& file);
    // Saves `sentinel` and waits for its line: every change made before it was looked at by
    // then, so what they would send has been sent.
    void settleWith(const QString& sentinel);

    StandIn standIn_;
    QTemporaryDir velmora_;
    std::unique_ptr<CliProcess> cli_;
    std::unique_ptr<Watching> watch_;
    int round_ = 0;
    QString name_;
    QString prefix_;
};

void TestCliWatch::initTestCase() {
    QVERIFY2(standIn_.start(kServiceLimits), qPrintable(standIn_.error()));
    QVERIFY(standIn_.addAccount(kLogin, kPassword, "Ana Maria", "ana@example.test"));
    cli_ = std::make_unique<CliProcess>(standIn_.siteRoot(), velmora_.path());
    cli_->setEnv("TREVANDA_LOGIN", kLogin);
    cli_->setEnv("TREVANDA_PASSWORD", kPassword);
}

// Each test on an adventure and a folder of its own, watched from the start.
void TestCliWatch::init() {
    ++round_;
    name_ = QStringLiteral("Jogo%1").arg(round_);
    prefix_ = QStringLiteral("jg%1").arg(round_);
    QVERIFY(standIn_.addAdventure(prefix_, name_, kLogin));
    QVERIFY(makeEmptyAdventure(velmora_.path(), name_));
    QVERIFY(writeFile(folder() + name_ + ".ini", "[jogo]\nnome=Jogo\n"));
    QVERIFY(writeFile(folder() + "a.scp", "linha 1\nlinha 2\n"));
    QVERIFY(writeFile(folder() + "b.obj", "objeto\n"));
    QVERIFY(writeFile(folder() + "c.png", QByteArray(kPicture, sizeof kPicture - 1)));
    // Pushed once, so the watch starts with nothing to catch up.
    const CliRun pushed = cli_->run({"upload", "--adventure", prefix_, "--folder", name_});
    QVERIFY2(pushed.exitCode == 0, pushed.err.constData());
    QVERIFY(startWatch());
    QVERIFY2(watch_->err().contains("Nada mudou desde o último envio."),
             qPrintable(watch_->printed()));
}

bool TestCliWatch::startWatch(const QStringList& options) {
    watch_ = std::make_unique<Watching>(
        cli_->start(QStringList{"watch", "--adventure", prefix_, "--folder", name_} + options));
    return watch_->started() && watch_->waitErr("Observando a pasta");
}

void TestCliWatch::cleanup() {
    if (watch_ && watch_->started() && watch_->process().state() != QProcess::NotRunning) {
        if (!interruptChild(watch_->process().processId())) {
            watch_->process().kill();
        }
        watch_->waitEnd();
    }
    watch_.reset();
}

std::optional<QByteArray> TestCliWatch::serviceCopy(const QString& file) {
    const QString service = standIn_.siteRoot() + "velmora/zanpo/";
    const QString name = file.left(file.indexOf('.'));
    QString address;
    if (file.endsWith(".scp") || file.endsWith(".obj")) {
        const bool script = file.endsWith(".scp");
        address = service + (script ? "velGtScp.php" : "velGtObj.php") + "?Login=" + kLogin +
                  "&Senha=" + kPassword + "&Pfx=" + prefix_ + (script ? "&Scp=" : "&Obj=") + name;
    } else {
        address = service + prefix_ + '-' + file;
    }
    HttpClient http;
    try {
        const QByteArray body = http.get(address);
        if (!address.contains("?")) {
            return body;
        }
        const TransferReply reply = splitTransferReply(body);
        if (reply.status != "Ok") {
            return std::nullopt;
        }
        return reply.content;
    } catch (const Failure&) {
        return std::nullopt;
    }
}

void TestCliWatch::settleWith(const QString& sentinel) {
    const int before = watch_->out().count(sentinel + ": ");
    QVERIFY(writeFile(folder() + sentinel, "sentinela " + QByteArray::number(before) + "\n"));
    QVERIFY2(watch_->waitOut(sentinel + ": ", before + 1), qPrintable(watch_->printed()));
}

void TestCliWatch::editIsSent() {
    const QByteArray edited = "linha 1\nlinha 2 mudada\nlinha 3\n";
    QVERIFY(writeFile(folder() + "a.scp", edited));
    QVERIFY2(watch_->waitOut("script a.scp: Ok"), qPrintable(watch_->printed()));
    QCOMPARE(serviceCopy("a.scp"), std::optional(withCrLfBreaks(edited)));
    // Only the edited file went.
    QCOMPARE(watch_->out().count('\n'), 1);
}

// 50 saves in quick succession, each written in two halves: the service gets whole versions
// only, the last one last.
void TestCliWatch::burstOfSavesGoesWholeAndTheLastLast() {
    QByteArray last;
    for (int save = 0; save < 50; ++save) {
        last = "versão " + QByteArray::number(save) + "\n" + QByteArray(4000, 'x') + "\nfim " +
               QByteArray::number(save) + "\n";
        saveInTwoHalves(folder() + "a.scp", last);
        QTest::qSleep(10);  // a save every few milliseconds
    }
    settleWith("z.scp");
    const int sends = watch_->out().count("script a.scp: Ok");
    QVERIFY2(sends >= 1 && sends <= 50, qPrintable(watch_->printed()));
    QCOMPARE(serviceCopy("a.scp"), std::optional(withCrLfBreaks(last)));
}

void TestCliWatch::newFilesAreSent() {
    const QByteArray picture = QByteArray(kPicture, sizeof kPicture - 1) + "nova";
    QVERIFY(writeFile(folder() + "d.scp", "novo script\n"));
    QVERIFY(writeFile(folder() + "e.png", picture));
    QVERIFY2(watch_->waitOut("script d.scp: Ok"), qPrintable(watch_->printed()));
    QVERIFY2(watch_->waitOut(QStringLiteral("mídia e.png: ")), qPrintable(watch_->printed()));
    QCOMPARE(serviceCopy("d.scp"), std::optional(QByteArray("novo script\r\n")));
    QCOMPARE(serviceCopy("e.png"), std::optional(picture));
}

void TestCliWatch::renameSendsTheNewName() {
    QVERIFY(QFile::rename(folder() + "a.scp", folder() + "r.scp"));
    QVERIFY2(watch_->waitOut("script r.scp: Ok"), qPrintable(watch_->printed()));
    QVERIFY2(watch_->waitOut("a.scp: apagado na pasta"), qPrintable(watch_->printed()));
    QCOMPARE(serviceCopy("r.scp"), std::optional(QByteArray("linha 1\r\nlinha 2\r\n")));
    QVERIFY(!watch_->out().contains("script a.scp:"));
}

// A deleted file is reported; it and the files the upload never sends go nowhere.
void TestCliWatch::deletionsAndOtherFilesSendNothing() {
    QVERIFY(QFile::remove(folder() + "b.obj"));
    QVERIFY(writeFile(folder() + "notas.txt", "não é do adventure\n"));
    QVERIFY(writeFile(folder() + ".oculto.scp", "escondido\n"));
    QVERIFY(writeFile(folder() + "c.png.bak", "cópia\n"));
    QVERIFY(QDir(folder()).mkdir("sub.scp"));
    QVERIFY2(watch_->waitOut("b.obj: apagado na pasta; o Trevanda não apaga"),
             qPrintable(watch_->printed()));
    settleWith("z.scp");
    QStringList lines = watch_->out().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(1).startsWith("script z.scp: Ok"));
    // The service keeps its copy: it has no delete.
    QCOMPARE(serviceCopy("b.obj"), std::optional(QByteArray("objeto\r\n")));
}

// A picture too large for the service fails with an HTTP error while the script saved with it
// goes: the picture is reported once and no longer waits, so later files go at once.
void TestCliWatch::fileTheServiceCantTakeHoldsNothingBack() {
    QVERIFY(writePatternFile(folder() + "grande.png", 2 * kMaxBody, 7));
    QVERIFY(writeFile(folder() + "d.scp", "junto\n"));
    QVERIFY2(watch_->waitOut("script d.scp: Ok"), qPrintable(watch_->printed()));
    QVERIFY2(watch_->waitErr("grande.png: não enviado ("), qPrintable(watch_->printed()));
    settleWith("z.scp");
    QCOMPARE(watch_->err().count("grande.png: não enviado"), 1);
    QVERIFY(!watch_->out().contains("grande.png"));
    QCOMPARE(serviceCopy("grande.png"), std::nullopt);
    QCOMPARE(serviceCopy("d.scp"), std::optional(QByteArray("junto\r\n")));
}

// The whole folder goes; the watch waits for it and sends what comes back with it.
void TestCliWatch::folderGoneAndBack() {
    if (!watchSeesFolderRemoval()) {
        QSKIP("a removed folder is seen here as its files deleted");
    }
    QVERIFY(QDir(folder()).removeRecursively());
    QVERIFY2(watch_->waitErr("sumiu; esperando que volte"), qPrintable(watch_->printed()));
    QVERIFY(makeEmptyAdventure(velmora_.path(), name_));
    QVERIFY(writeFile(folder() + "a.scp", "de volta\n"));
    QVERIFY2(watch_->waitErr(QStringLiteral("A pasta %1 voltou.").arg(name_)),
             qPrintable(watch_->printed()));
    QVERIFY2(watch_->waitOut("script a.scp: Ok"), qPrintable(watch_->printed()));
    QCOMPARE(serviceCopy("a.scp"), std::optional(QByteArray("de volta\r\n")));
    QCOMPARE(watch_->process().state(), QProcess::Running);
}

void TestCliWatch::ctrlCEndsAtOnce() {
    QElapsedTimer clock;
    clock.start();
    if (!interruptChild(watch_->process().processId())) {
        QSKIP("no Ctrl-C for a child process here");
    }
    QVERIFY(watch_->waitEnd());
    QCOMPARE(watch_->process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(watch_->process().exitCode(), 0);
    // At once: a wide margin for a loaded machine, far below any retry or time-out.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
}

// The service stops; a file saved meanwhile waits, the watch says so once, and the file goes
// when the service is back on the same address.
void TestCliWatch::filesWaitWhileTheServiceIsAway() {
    const quint16 port = standIn_.port();
    QVERIFY(standIn_.stop());
    const QByteArray edited = "salvo com o Trevanda fora\n";
    QVERIFY(writeFile(folder() + "a.scp", edited));
    QVERIFY2(watch_->waitErr("O Trevanda não responde"), qPrintable(watch_->printed()));
    QVERIFY(!watch_->out().contains("a.scp"));
    QVERIFY2(standIn_.start(kServiceLimits +
                            QStringList{"--listen", "127.0.0.1:" + QString::number(port)}),
             qPrintable(standIn_.error()));
    QCOMPARE(standIn_.port(), port);
    QVERIFY2(watch_->waitOut("script a.scp: Ok"), qPrintable(watch_->printed()));
    QVERIFY2(watch_->waitErr("O Trevanda voltou a responder."), qPrintable(watch_->printed()));
    QCOMPARE(watch_->err().count("O Trevanda não responde"), 1);
    QCOMPARE(serviceCopy("a.scp"), std::optional(withCrLfBreaks(edited)));
}

// With --json, stdout holds only events, one object a line: a file's, a deletion, and the
// end line once Ctrl-C ended the watch.
void TestCliWatch::jsonLinesForScripts() {
    cleanup();
    QVERIFY2(startWatch({"--json"}), qPrintable(watch_->printed()));
    QVERIFY(writeFile(folder() + "a.scp", "editado\n"));
    QVERIFY(QFile::remove(folder() + "b.obj"));
    QVERIFY2(watch_->waitOut("\"event\":\"finished\""), qPrintable(watch_->printed()));
    QVERIFY2(watch_->waitOut("\"event\":\"deleted\""), qPrintable(watch_->printed()));
    if (!interruptChild(watch_->process().processId())) {
        QSKIP("no Ctrl-C for a child process here");
    }
    QVERIFY(watch_->waitEnd());
    QCOMPARE(watch_->process().exitCode(), 0);

    QList<QJsonObject> events;
    for (const QString& line : watch_->out().split('\n', Qt::SkipEmptyParts)) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError && document.isObject(), qPrintable(line));
        events << document.object();
    }
    const auto find = [&events](const QString& event, const QString& file) {
        for (const QJsonObject& object : events) {
            if (object["event"].toString() == event && object["file"].toString() == file) {
                return object;
            }
        }
        return QJsonObject();
    };
    const QJsonObject finished = find("finished", "a.scp");
    QCOMPARE(finished["kind"].toString(), QStringLiteral("script"));
    QCOMPARE(finished["accepted"].toBool(), true);
    QCOMPARE(finished["reply"].toString(), QStringLiteral("Ok"));
    QVERIFY(!find("deleted", "b.obj").isEmpty());
    QCOMPARE(events.last()["event"].toString(), QStringLiteral("end"));
    QCOMPARE(events.last()["exit"].toInt(-1), 0);
    QCOMPARE(serviceCopy("a.scp"), std::optional(QByteArray("editado\r\n")));
}

// Saved while no watch ran: the watch sends it first, as upload --changed would, and says how
// many; what did not change stays.
void TestCliWatch::changesWhileNoWatchRanGoAtTheStart() {
    cleanup();
    QVERIFY(writeFile(folder() + "a.scp", "mudado sem watch\n"));
    QVERIFY(writeFile(folder() + "d.scp", "novo sem watch\n"));
    QVERIFY2(startWatch(), qPrintable(watch_->printed()));
    QVERIFY2(watch_->err().contains("2 arquivo(s) mudaram desde o último envio; vão agora."),
             qPrintable(watch_->printed()));
    QVERIFY2(watch_->waitOut("script a.scp: Ok"), qPrintable(watch_->printed()));
    QVERIFY2(watch_->waitOut("script d.scp: Ok"), qPrintable(watch_->printed()));
    settleWith("z.scp");
    QCOMPARE(watch_->out().count('\n'), 3);
    QCOMPARE(serviceCopy("a.scp"), std::optional(QByteArray("mudado sem watch\r\n")));
    QCOMPARE(serviceCopy("d.scp"), std::optional(QByteArray("novo sem watch\r\n")));
}

// The service down when the watch starts: it says so, waits, and once the service is up it
// sends what changed before and while it waited.
void TestCliWatch::startsWhileTheServiceIsDown() {
    cleanup();
    const quint16 port = standIn_.port();
    QVERIFY(standIn_.stop());
    QVERIFY(writeFile(folder() + "a.scp", "antes do watch\n"));
    watch_ = std::make_unique<Watching>(
        cli_->start({"watch", "--adventure", prefix_, "--folder", name_}));
    QVERIFY(watch_->started());
    QVERIFY2(watch_->waitErr("O Trevanda não responde"), qPrintable(watch_->printed()));
    QVERIFY(writeFile(folder() + "d.scp", "com o watch esperando\n"));
    QCOMPARE(watch_->process().state(), QProcess::Running);
    QVERIFY2(standIn_.start(kServiceLimits +
                            QStringList{"--listen", "127.0.0.1:" + QString::number(port)}),
             qPrintable(standIn_.error()));
    QVERIFY2(watch_->waitErr("O Trevanda voltou a responder."), qPrintable(watch_->printed()));
    QVERIFY2(watch_->waitErr("2 arquivo(s) mudaram desde o último envio"),
             qPrintable(watch_->printed()));
    QVERIFY2(watch_->waitOut("script a.scp: Ok"), qPrintable(watch_->printed()));
    QVERIFY2(watch_->waitOut("script d.scp: Ok"), qPrintable(watch_->printed()));
    QVERIFY2(watch_->waitErr("Observando a pasta"), qPrintable(watch_->printed()));
    QCOMPARE(watch_->err().count("O Trevanda não responde"), 1);
    QCOMPARE(serviceCopy("a.scp"), std::optional(QByteArray("antes do watch\r\n")));
    QCOMPARE(serviceCopy("d.scp"), std::optional(QByteArray("com o watch esperando\r\n")));
}

// A name that differs from another only in letter case is a file of its own: made beside the
// other, it goes, and the other is not reported deleted.
void TestCliWatch::caseTwinIsNoDeletion() {
    if (!namesAsLinuxHasThem()) {
        QSKIP("names that differ only in letter case are one file here");
    }
    QVERIFY(writeFile(folder() + "A.SCP", "gêmeo\n"));
    QVERIFY2(watch_->waitOut("script A.SCP: "), qPrintable(watch_->printed()));
    settleWith("z.scp");
    QVERIFY2(!watch_->out().contains("apagado"), qPrintable(watch_->printed()));
    QVERIFY(QFileInfo::exists(folder() + "a.scp"));
}

// The folder replaced by a link to another adventure folder: the watch says the folder went
// away, and nothing of the other folder goes, not even what is saved there.
void TestCliWatch::folderReplacedByALinkSendsNothingFromThere() {
    if (!makesSymbolicLinks()) {
        QSKIP("no symbolic links to folders here");
    }
    const QString other = velmora_.path() + "/Outro" + QString::number(round_) + '/';
    QVERIFY(QDir().mkpath(other));
    QVERIFY(writeFile(other + "a.scp", "da outra pasta\n"));
    const QString aside = velmora_.path() + '/' + name_ + ".antigo";
    QVERIFY(QFile::rename(folder().chopped(1), aside));
    QVERIFY(QFile::link(other.chopped(1), folder().chopped(1)));
    QVERIFY2(watch_->waitErr(QStringLiteral("A pasta %1 sumiu; esperando que volte.").arg(name_)),
             qPrintable(watch_->printed()));
    QVERIFY(writeFile(other + "a.scp", "da outra pasta, salvo\n"));
    QVERIFY(writeFile(other + "e.scp", "novo na outra pasta\n"));
    // The folder put back: saves go again, and nothing of the other went meanwhile.
    QVERIFY(QFile::remove(folder().chopped(1)));
    QVERIFY(QFile::rename(aside, folder().chopped(1)));
    QVERIFY2(watch_->waitErr(QStringLiteral("A pasta %1 voltou.").arg(name_)),
             qPrintable(watch_->printed()));
    settleWith("z.scp");
    QVERIFY2(!watch_->out().contains("a.scp") && !watch_->out().contains("e.scp"),
             qPrintable(watch_->printed()));
    QCOMPARE(serviceCopy("a.scp"), std::optional(QByteArray("linha 1\r\nlinha 2\r\n")));
    QCOMPARE(serviceCopy("e.scp"), std::nullopt);
}

QTEST_GUILESS_MAIN(TestCliWatch)
#include "tst_cliwatch.moc"
