// integrador-cli's upload and download against a scripted service: the same requests as the
// window's operations on the same folder, refusals, --dry-run and --only.
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "session/Session.h"
#include "support/AdventureFolders.h"
#include "support/CliProcess.h"
#include "support/PlatformTraits.h"
#include "support/RecordingFrontEnd.h"
#include "support/RequestBytes.h"
#include "support/ScopedProcessSettings.h"
#include "support/ScriptedServer.h"

using Reply = ScriptedServer::Reply;

namespace {

// The path before each service script's name; tests put it in front of an expected target or cut
// it off one.
const QByteArray kRoot = "/velmora/zanpo/";
const char kPictureBytes[] = "\x89PNG\r\n\x1a\n\0\x01\x02 picture";
// The length is given because the bytes hold a NUL, at which a plain conversion from char* would
// stop. Less the closing NUL they are 19, the size the dry run prints for c.png.
const QByteArray kPicture(kPictureBytes, sizeof kPictureBytes - 1);

// The login, the list and the three lists of the chosen adventure: what a command asks
// before it transfers anything.
constexpr int kPrelude = 5;
// `listStart` is the first line of the adventure's three lists, never examined.
void enqueuePrelude(ScriptedServer& server, const QByteArray& listStart = "Ok") {
    // With the default start the three bodies are "Ok\r\na", "Ok\r\nb" and "Ok\r\nc.png": one
    // script, one object and one media file, the same names that init puts in the folder.
    answerPrelude(server, listStart + "\r\na", listStart + "\r\nb", listStart + "\r\nc.png");
}

// Gives up to `count` requests from `first` on, fewer when fewer arrived, so a missing request
// shows as a failed comparison and not as an index out of range. Asking for more than expected, as
// some tests do with 10, makes an extra request visible. The boundary is taken out because two
// sendings of the same form need not share it.
QList<QByteArray> requestsFrom(const ScriptedServer& server, qsizetype first, qsizetype count) {
    QList<QByteArray> all;
    const auto requests = server.requests();
    for (qsizetype i = first; i < first + count && i < requests.size(); ++i) {
        all << withoutBoundary(requests.at(i).bytes);
    }
    return all;
}

}  // namespace

// The command runs as a child process and the window's session inside the test, both against one
// scripted server that keeps their requests in a single list. A comparing test runs the command
// first, queues the same replies again, drives the session, and then compares two slices of that
// list: the command's from kPrelude on, the window's right after. Each test gets a new server,
// folder and command from init.
class TestCliTransfer : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void uploadSendsWhatTheWindowSends();
    void downloadAsksWhatTheWindowAsks();
    void progressOnATerminalIsOneLineRedrawn();
    void refusedScriptEndsItsStageOnly();
    void dryRunSendsNoPostAndWritesNoFile_data();
    void dryRunSendsNoPostAndWritesNoFile();
    void onlySendsJustThoseFiles();
    void onlyRefusesAFileTheUploadWouldNotSend();
    void listReplies_data();
    void listReplies();
    void downloadNeedsAnAdventureFolder_data();
    void downloadNeedsAnAdventureFolder();

  private:
    // The window's session on the same service, with the same inputs as the command.
    Session& windowMirror(const QString& folder);
    QString folder(const QString& name) const { return velmora_->path() + '/' + name + '/'; }

    std::unique_ptr<ScopedProcessSettings> settings_;
    std::unique_ptr<ScriptedServer> server_;
    std::unique_ptr<QTemporaryDir> velmora_;
    std::unique_ptr<CliProcess> cli_;
    // The session reports into this object and reads its inputs from it. It is declared before
    // window_, so it is destroyed after it.
    RecordingFrontEnd form_;
    std::unique_ptr<Session> window_;
};

// Each test starts from a folder with one file of each kind. The settings point the in-process
// session at the scripted server, while the command gets the same root from loggedInCli.
void TestCliTransfer::init() {
    server_ = std::make_unique<ScriptedServer>();
    settings_ = std::make_unique<ScopedProcessSettings>();
    settings_->setSiteRoot(server_->root());
    velmora_ = std::make_unique<QTemporaryDir>();
    cli_ = loggedInCli(server_->root(), velmora_->path());
    QVERIFY(makeEmptyAdventure(velmora_->path(), "Jogo"));
    QVERIFY(writeFile(folder("Jogo") + "Jogo.ini", "[jogo]\nnome=Jogo\n"));
    // Texts are sent with CR LF breaks, so these 16 bytes count as 18, and the 17 of Jogo.ini as
    // 19. With the 8 of b.obj, which has CR LF already, and the 19 of c.png, the whole upload is
    // 64 bytes.
    QVERIFY(writeFile(folder("Jogo") + "a.scp", "linha 1\nlinha 2\n"));
    QVERIFY(writeFile(folder("Jogo") + "b.obj", "objeto\r\n"));
    QVERIFY(writeFile(folder("Jogo") + "c.png", kPicture));
}

// The session goes first, while the server and the settings it works with are still there, and the
// settings go last.
void TestCliTransfer::cleanup() {
    window_.reset();
    cli_.reset();
    server_.reset();
    velmora_.reset();
    settings_.reset();
}

Session& TestCliTransfer::windowMirror(const QString& name) {
    // The old session has to go before the form it works on is replaced.
    window_.reset();
    form_ = RecordingFrontEnd();
    window_ = std::make_unique<Session>(form_, form_);
    // The state is filled in by hand with what a log-in and a choice of adventure would leave, so
    // the session asks none of the prelude's requests. That is why its first request comes
    // directly after the command's last.
    SessionState& state = window_->state();
    state.account[AccountField::Login] = "ana";
    form_.inputs[Input::Password] = "pw";
    state.serverPrefix = "cast";
    state.localName = name;
    state.AppDir = velmora_->path() + '/';
    state.AdvName = name;
    state.AdvDir = folder(name);
    state.LocalTotal = 3;
    state.ServerTotal = 3;
    return *window_;
}

void TestCliTransfer::uploadSendsWhatTheWindowSends() {
    // The answers in the order the files go: a.scp, b.obj, the definitions file and c.png.
    const QList<Reply> replies = {Reply::ok("Ok"), Reply::ok("Ok"), Reply::ok("Ok"),
                                  Reply::ok("Arquivo recebido: c.png")};
    enqueuePrelude(*server_);
    for (const Reply& reply : replies) {
        server_->enqueue(reply);
    }
    const CliRun run = cli_->run({"upload", "--adventure", "cast", "--folder", "Jogo"});
    QCOMPARE(run.exitCode, 0);
    // Compared whole: stdout carries only the service's answer for the media file, while stages
    // and progress go to stderr.
    QCOMPARE(run.outText(), QStringLiteral("c.png: Arquivo recebido: c.png\n"));
    QVERIFY2(run.errText().contains(QStringLiteral("Espelhando os scripts...")),
             qPrintable(run.errText()));
    QVERIFY2(run.errText().contains(QStringLiteral("4 de 4")), qPrintable(run.errText()));
    // The command must have made exactly its own requests, or the window's slice below would start
    // at the wrong place.
    QCOMPARE(server_->requests().size(), kPrelude + 4);

    // Queued only now that the command has ended, so that each side meets the same four answers.
    for (const Reply& reply : replies) {
        server_->enqueue(reply);
    }
    windowMirror("Jogo").upload();
    QCOMPARE(form_.status, QStringLiteral("Upload completo."));
    const QList<QByteArray> command = requestsFrom(*server_, kPrelude, 4);
    const QList<QByteArray> window = requestsFrom(*server_, kPrelude + 4, 4);
    // Without this check two slices cut equally short would also compare equal.
    QCOMPARE(window.size(), 4);
    QCOMPARE(command, window);
    QCOMPARE(requestTarget(command.at(0)),
             kRoot + "velPtScp.php?Login=ana&Senha=pw&Pfx=cast&Scp=a");
}

void TestCliTransfer::downloadAsksWhatTheWindowAsks() {
    QVERIFY(makeEmptyAdventure(velmora_->path(), "Copia"));
    QVERIFY(makeEmptyAdventure(velmora_->path(), "Janela"));
    // A download asks for each list again and then for its files: the scripts' list and a script,
    // the objects' list and an object, the definitions, the files' list and the picture. That
    // makes seven requests after the prelude.
    const QList<Reply> replies = {Reply::ok("Ok\r\na"),      Reply::ok("Ok\r\nlinha a\r\n"),
                                  Reply::ok("Ok\r\nb"),      Reply::ok("Ok\r\nobjeto b"),
                                  Reply::ok("Ok\r\n[jogo]"), Reply::ok("Ok\r\nc.png"),
                                  Reply::ok(kPicture)};
    enqueuePrelude(*server_);
    for (const Reply& reply : replies) {
        server_->enqueue(reply);
    }
    const CliRun run = cli_->run({"download", "--adventure", "cast", "--folder", "Copia", "-q"});
    QCOMPARE(run.exitCode, 0);
    // With -q and no failure, stderr must stay empty.
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    // The service's definitions are saved under the folder's own name, here Copia.ini.
    QCOMPARE(filesIn(folder("Copia")), QStringList({"Copia.ini", "a.scp", "b.obj", "c.png"}));
    // The first line of a text reply is the service's answer, not part of the file: "Ok\r\nlinha
    // a\r\n" leaves "linha a\r\n". A picture's reply is the file itself, whole.
    QCOMPARE(readFile(folder("Copia") + "a.scp"), QByteArray("linha a\r\n"));
    QCOMPARE(readFile(folder("Copia") + "c.png"), kPicture);

    for (const Reply& reply : replies) {
        server_->enqueue(reply);
    }
    windowMirror("Janela").download();
    QCOMPARE(form_.status, QStringLiteral("Download completo."));
    const qsizetype count = replies.size();
    // The two sides download into folders with different names, so equal requests also show that
    // the folder's name isn't sent.
    QCOMPARE(requestsFrom(*server_, kPrelude, count),
             requestsFrom(*server_, kPrelude + count, count));
    QCOMPARE(server_->requests().size(), kPrelude + 2 * count);
}

// The child runs on a terminal, where the stage lines that otherwise go to stderr are found in the
// same output as the media answers.
void TestCliTransfer::progressOnATerminalIsOneLineRedrawn() {
    if (!CliProcess::hasTerminals()) {
        QSKIP("no terminal of the test's own for a child here");
    }
    enqueuePrelude(*server_);
    for (const char* body : {"Ok", "Ok", "Ok", "Recebido"}) {
        server_->enqueue(Reply::ok(body));
    }
    const CliRun run = cli_->runOnTerminal({"upload", "--adventure", "cast", "--folder", "Jogo"});
    QCOMPARE(run.exitCode, 0);
    // The carriage return goes back to the start of the line and the escape sequence erases from
    // there to its end, so a shorter text leaves nothing of a longer one behind.
    const QByteArray redraw = "\r\x1b[K";
    // Each file redraws the line in place; the stage lines and media answers stand apart.
    QVERIFY2(run.out.count(redraw) >= 8, run.out.constData());
    // The four files are the script, the object, the definitions and the picture.
    QVERIFY(run.out.contains(redraw + "4 de 4 | "));
    // Texts count at the size they go, CR LF breaks included: the end meets the total.
    QVERIFY2(run.out.contains("64 bytes de 64 bytes"), run.out.constData());
    QVERIFY(run.out.contains("c.png: Recebido"));
    QVERIFY(run.out.contains("Espelhando os objetos..."));
    // The terminal turns each line feed into CR LF. Ending with one leaves the cursor on a fresh
    // line when the command is done.
    QVERIFY(run.out.endsWith("\r\n"));

    // The second run is a new process that logs in and asks the lists again, so it needs a prelude
    // of its own.
    enqueuePrelude(*server_);
    for (const char* body : {"Ok", "Ok", "Ok", "Recebido"}) {
        server_->enqueue(Reply::ok(body));
    }
    const CliRun quiet =
        cli_->runOnTerminal({"upload", "--adventure", "cast", "--folder", "Jogo", "--quiet"});
    QCOMPARE(quiet.exitCode, 0);
    // Compared whole, so any redraw or stage line left in the quiet output would fail.
    QCOMPARE(quiet.out, QByteArray("c.png: Recebido\r\n"));
}

void TestCliTransfer::refusedScriptEndsItsStageOnly() {
    QVERIFY(writeFile(folder("Jogo") + "d.scp", "outro\n"));
    enqueuePrelude(*server_);
    // One refusal for the first script and three answers for the object, the definitions and the
    // picture. If the second script were sent, it would take the object's answer and show up in
    // the list of targets below.
    server_->enqueue(Reply::ok("Script recusado: grande demais"));
    for (const QByteArray& body : {QByteArray("Ok"), QByteArray("Ok"), QByteArray("Recebido")}) {
        server_->enqueue(Reply::ok(body));
    }
    // One at a time, as the window sends: the second script never starts.
    const CliRun run =
        cli_->run({"upload", "--adventure", "cast", "--folder", "Jogo", "--jobs", "1"});
    QCOMPARE(run.exitCode, 1);
    // The file's name is left out of the expected text, so the test doesn't depend on which of the
    // two scripts goes first.
    QVERIFY2(run.errText().contains(QStringLiteral(": Script recusado: grande demais")),
             qPrintable(run.errText()));
    QVERIFY2(run.errText().contains(QStringLiteral("O Trevanda recusou 1 arquivo(s).")),
             qPrintable(run.errText()));
    QCOMPARE(run.outText(), QStringLiteral("c.png: Recebido\n"));
    // The refused script ends the scripts; the objects, definitions and media still go.
    QList<QByteArray> scripts;
    // Ten is more than the four requests expected, so one too many would be in the list as well.
    for (const QByteArray& request : requestsFrom(*server_, kPrelude, 10)) {
        const QByteArray target = requestTarget(request);
        // Keeps what lies between the root and the query: "/velmora/zanpo/velPtScp.php?Login=ana"
        // gives "velPtScp.php". The list holds the service's addresses, not the adventure's
        // scripts.
        scripts << target.mid(kRoot.size(), target.indexOf('?') - kRoot.size());
    }
    QCOMPARE(scripts,
             (QList<QByteArray>{"velPtScp.php", "velPtObj.php", "velPtDef.php", "velPtImg.php"}));
}

void TestCliTransfer::dryRunSendsNoPostAndWritesNoFile_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("scripts");  // the service's script list
    QTest::addColumn<QStringList>("lines");
    // The download must leave "../fora" out of its lines, since that name leads outside the
    // adventure's folder. "novo" isn't in the folder yet, so its line comes without "(substitui)".
    const QByteArray scripts = "Ok\r\na\r\nnovo\r\n../fora";
    // The sizes are those that would be sent: a.scp has 16 bytes on disk and is announced with 18,
    // its two LF breaks counted as CR LF.
    QTest::newRow("upload") << "upload" << scripts
                            << QStringList{"enviaria script a.scp (18 bytes)",
                                           "enviaria objeto b.obj (8 bytes)",
                                           "enviaria definições Jogo.ini (19 bytes)",
                                           "enviaria mídia c.png (19 bytes)"};
    QTest::newRow("download") << "download" << scripts
                              << QStringList{"gravaria a.scp (substitui)", "gravaria novo.scp",
                                             "gravaria b.obj (substitui)",
                                             "gravaria Jogo.ini (substitui)",
                                             "gravaria c.png (substitui)"};
    // The download writes over the folder's own file whatever its letter case.
    QTest::newRow("download, other letter case")
        << "download" << QByteArray("Ok\r\nA\r\nNOVO")
        << QStringList{"gravaria A.scp (substitui)", "gravaria NOVO.scp",
                       "gravaria b.obj (substitui)", "gravaria Jogo.ini (substitui)",
                       "gravaria c.png (substitui)"};
}

void TestCliTransfer::dryRunSendsNoPostAndWritesNoFile() {
    QFETCH(QString, command);
    QFETCH(QByteArray, scripts);
    QFETCH(QStringList, lines);
    enqueuePrelude(*server_);
    server_->enqueue(Reply::ok(scripts));
    server_->enqueue(Reply::ok("Ok\r\nb"));
    // leia.txt is in the service's list but in none of the expected lines: it isn't a kind of file
    // the download takes.
    server_->enqueue(Reply::ok("Ok\r\nc.png\r\nleia.txt"));
    const QStringList before = filesIn(folder("Jogo"));
    const CliRun run = cli_->run({command, "--adventure", "cast", "--folder", "Jogo", "--dry-run"});
    QCOMPARE(run.exitCode, 0);
    // The whole output is compared, so the order of the lines counts and an extra one fails.
    QCOMPARE(run.outText().split('\n', Qt::SkipEmptyParts), lines);
    // This covers the prelude too: the log-in and the lists must all be plain GET requests.
    for (const auto& request : server_->requests()) {
        QVERIFY2(request.bytes.startsWith("GET "), request.bytes.left(60).constData());
    }
    QCOMPARE(filesIn(folder("Jogo")), before);
    // The names alone would not show an overwritten file, so the contents of one that the download
    // would replace are checked as well.
    QCOMPARE(readFile(folder("Jogo") + "a.scp"), QByteArray("linha 1\nlinha 2\n"));
}

void TestCliTransfer::onlySendsJustThoseFiles() {
    enqueuePrelude(*server_);
    // Two answers for two files. They go in the order of the upload's stages and not of the
    // arguments: b.obj first, then c.png.
    server_->enqueue(Reply::ok("Ok"));
    server_->enqueue(Reply::ok("Recebido"));
    const CliRun run = cli_->run(
        {"upload", "--adventure", "cast", "--folder", "Jogo", "--only", "c.png", "b.obj"});
    QCOMPARE(run.exitCode, 0);
    const QList<QByteArray> only = requestsFrom(*server_, kPrelude, 10);
    QCOMPARE(only.size(), 2);

    // Each is the very request the full upload sends for that file.
    for (const QByteArray& body :
         {QByteArray("Ok"), QByteArray("Ok"), QByteArray("Ok"), QByteArray("Recebido")}) {
        server_->enqueue(Reply::ok(body));
    }
    windowMirror("Jogo").upload();
    // The window's four requests start after the prelude and the command's two. Among them the
    // object is at 1 and the picture at 3, after the script and the definitions, which gives the
    // indexes compared below.
    const QList<QByteArray> full = requestsFrom(*server_, kPrelude + 2, 4);
    QCOMPARE(only.at(0), full.at(1));
    QCOMPARE(only.at(1), full.at(3));
    QCOMPARE(requestTarget(only.at(1)),
             kRoot + "velPtImg.php?Login=ana&Senha=pw&Pfx=cast&Arq=c.png");
}

// Each run names a good file, a.scp, next to one that can't go: nada.scp doesn't exist, and
// leia.txt exists but isn't a kind the upload sends. The whole command is refused with 2, and not
// even the good file goes.
void TestCliTransfer::onlyRefusesAFileTheUploadWouldNotSend() {
    QVERIFY(writeFile(folder("Jogo") + "leia.txt", "texto"));
    enqueuePrelude(*server_);
    for (const char* file : {"nada.scp", "leia.txt"}) {
        const CliRun run = cli_->run(
            {"upload", "--adventure", "cast", "--folder", "Jogo", "--only", "a.scp", file});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.errText().contains(QLatin1String(file)), qPrintable(run.errText()));
        // The server's list holds the requests of both runs, so the second pass looks at the first
        // run's again.
        for (const auto& request : server_->requests()) {
            QVERIFY(request.bytes.startsWith("GET "));
        }
        enqueuePrelude(*server_);
    }
}

// The window never examines a list's first line, and neither does the command; a list that
// could not be fetched at all ends it as unreachable.
void TestCliTransfer::listReplies_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("listStart");
    QTest::addColumn<QList<QByteArray>>("after");  // the replies after the prelude
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");  // on stdout when it succeeds, else on stderr
    const QStringList sides{"--adventure", "cast", "--folder", "Jogo"};
    QTest::newRow("status") << (QStringList{"status"} + sides) << QByteArray("Lista")
                            << QList<QByteArray>{} << 0 << "nos dois        script  a.scp";
    QTest::newRow("upload") << (QStringList{"upload"} + sides) << QByteArray("Lista:")
                            << QList<QByteArray>{"Ok", "Ok", "Ok", "Recebido"} << 0
                            << "c.png: Recebido";
    QTest::newRow("download") << (QStringList{"download"} + sides) << QByteArray("")
                              << QList<QByteArray>{"Itens\r\na",   "Ok\r\nnovo a", "Itens\r\nb",
                                                   "Ok\r\nnovo b", "Ok\r\n[jogo]", "Itens\r\nc.png",
                                                   "PNG novo"}
                              << 0 << "";
    QTest::newRow("open-page") << QStringList{"open-page", "--adventure", "cast"}
                               << QByteArray("Erro?") << QList<QByteArray>{} << 0
                               << "html/vastrema/velmora.php?Idx=42&Pfx=cast";
    // The test body picks its way by the row's name: the ending "not fetched" turns on the broken
    // replies, and the start "scripts" tells which list gets them. A renamed row would take the
    // other path. The "-" is only a filler, as listStart isn't used for these rows.
    QTest::newRow("scripts list not fetched") << (QStringList{"status"} + sides) << QByteArray("-")
                                              << QList<QByteArray>{} << 3 << "integrador-cli: ";
    QTest::newRow("file list not fetched") << (QStringList{"status"} + sides) << QByteArray("-")
                                           << QList<QByteArray>{} << 3 << "Tente novamente!";
}

void TestCliTransfer::listReplies() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, listStart);
    QFETCH(QList<QByteArray>, after);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    // Only the open-page row needs an opener, so the other rows still run where it can't be
    // replaced.
    if (arguments.contains(QStringLiteral("open-page")) && !desktopOpenerOnPath()) {
        QSKIP("the desktop's opener can't be replaced here");
    }
    // open-page's opener does nothing here.
    if (desktopOpenerOnPath()) {
        const QString bin = velmora_->filePath("bin");
        QVERIFY(QDir().mkpath(bin));
        // A script that does nothing stands in for the real opener, so no browser starts during
        // the test. It must be executable to be found and run.
        QVERIFY(writeFile(bin + "/xdg-open", "#!/bin/sh\nexit 0\n"));
        QVERIFY(QFile::setPermissions(bin + "/xdg-open",
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // The folder with the replacement comes first and so wins over an installed xdg-open. The
        // system's folders stay in the path for other programs.
        cli_->setEnv(QStringLiteral("PATH"), bin + ":/usr/bin:/bin");
    }

    const QString row = QString::fromLatin1(QTest::currentDataTag());
    if (row.endsWith(QLatin1String("not fetched"))) {
        // Garbage for the list sent ahead, and again when asked on the command's own
        // connection.
        const QByteArray list =
            row.startsWith(QLatin1String("scripts")) ? "velLsScp.php" : "velLsArq.php";
        for (int ask = 0; ask < 2; ++ask) {
            // This answer is tied to the service script's name and not to a place in the queue, so
            // it meets the right list whatever the order of the requests. The prelude queued below
            // answers the others.
            server_->answerNext(list, Reply::raw("garbage\r\n\r\n").closing());
        }
        enqueuePrelude(*server_);
    } else {
        enqueuePrelude(*server_, listStart);
        for (const QByteArray& reply : after) {
            server_->enqueue(Reply::ok(reply));
        }
    }
    const CliRun run = cli_->run(arguments);
    QCOMPARE(run.exitCode, exitCode);
    // Both outputs are printed on failure, since a wrong exit code often has its reason in the one
    // not searched.
    QVERIFY2((exitCode == 0 ? run.outText() : run.errText()).contains(says),
             qPrintable(run.outText() + run.errText()));
    if (arguments.first() == QLatin1String("download")) {
        // Both files were in the folder with other contents from init, so this shows that the
        // download replaced them although the lists' first lines weren't "Ok".
        QCOMPARE(readFile(folder("Jogo") + "a.scp"), QByteArray("novo a"));
        QCOMPARE(readFile(folder("Jogo") + "c.png"), QByteArray("PNG novo"));
    }
}

// The rows differ in what is there beforehand, the options and the log-in's answer. Exit code 2 is
// for a folder or options the command can't go on with, 1 for a refusal by the service, and 0 for
// a download that went through after --create made what was missing.
void TestCliTransfer::downloadNeedsAnAdventureFolder_data() {
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("loginReply");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    const QByteArray ok = "Ok\r\nana\r\nAna\r\na@x\r\n42\r\nv\r\n-\r\n8\r\n9\r\n-\r\nz\r\n-";
    const QString create = QStringLiteral("--create a faz, com o arquivo de definições vazio.");
    QTest::newRow("missing") << false << QStringList{} << ok << 2
                             << "A pasta \"Copia\" não existe na pasta Velmora; " + create;
    QTest::newRow("without definitions")
        << true << QStringList{} << ok << 2
        << "A pasta \"Copia\" não tem o arquivo de definições \"Copia.ini\"; " + create;
    QTest::newRow("missing, made") << false << QStringList{"--create"} << ok << 0 << QString();
    QTest::newRow("without definitions, made")
        << true << QStringList{"--create"} << ok << 0 << QString();
    // The two options contradict each other, so the command refuses them together instead of
    // leaving one out.
    QTest::newRow("dry run makes nothing") << false << QStringList{"--create", "--dry-run"} << ok
                                           << 2 << QStringLiteral("--dry-run não cria nada.");
    // The service answers in Latin-1, where the byte e1 is "á"; the expected text has the letter
    // itself, so the decoding is tested too. The folder must not be made before the log-in has
    // succeeded.
    QTest::newRow("wrong password makes nothing")
        << false << QStringList{"--create"} << QByteArray("Login ou senha inv\xe1lidos!") << 1
        << QStringLiteral("Login ou senha inválidos!");
}

void TestCliTransfer::downloadNeedsAnAdventureFolder() {
    QFETCH(bool, folderExists);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, loginReply);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    const QString copy = folder("Copia");
    if (folderExists) {
        QVERIFY(QDir().mkdir(copy));
        // This older text shows later whether the file was left alone or replaced.
        QVERIFY(writeFile(copy + "a.scp", "antes\n"));
    }
    // The log-in as the row has it; what follows as enqueuePrelude answers it.
    server_->answerNext("velLog.php", Reply::ok(loginReply));
    enqueuePrelude(*server_);
    // The full set of answers is queued even for rows that must fail. A command that went on by
    // mistake would then really write its files, and the checks at the end would find them.
    for (const QByteArray& body :
         {QByteArray("Ok\r\na"), QByteArray("Ok\r\nlinha a\r\n"), QByteArray("Ok\r\nb"),
          QByteArray("Ok\r\nobjeto b"), QByteArray("Ok\r\n[jogo]"), QByteArray("Ok\r\nc.png"),
          kPicture}) {
        server_->enqueue(Reply::ok(body));
    }
    const CliRun run = cli_->run(
        QStringList{"download", "--adventure", "cast", "--folder", "Copia", "-q"} + options);
    QCOMPARE(run.exitCode, exitCode);
    if (exitCode == 0) {
        QCOMPARE(filesIn(copy), QStringList({"Copia.ini", "a.scp", "b.obj", "c.png"}));
        // --create makes this file empty, and the download then fills it with the service's
        // definitions, less the reply's first line.
        QCOMPARE(readFile(copy + "Copia.ini"), QByteArray("[jogo]"));
        QCOMPARE(readFile(copy + "a.scp"), QByteArray("linha a\r\n"));
        return;
    }
    // A missing folder must still be missing, and one that was there must still be there.
    QVERIFY2(run.errText().contains(said), qPrintable(run.errText()));
    // Nothing made, nothing written.
    QCOMPARE(QFileInfo::exists(copy), folderExists);
    if (folderExists) {
        // No Copia.ini may have appeared next to the old script, which keeps its text.
        QCOMPARE(filesIn(copy), QStringList({"a.scp"}));
        QCOMPARE(readFile(copy + "a.scp"), QByteArray("antes\n"));
    }
}

QTEST_GUILESS_MAIN(TestCliTransfer)
#include "tst_clitransfer.moc"
