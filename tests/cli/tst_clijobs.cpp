// integrador-cli upload and download with --jobs: the same requests as one file at a time,
// the stages in order, several connections but never more than asked for, the same report
// of a refusal, and no partial file after a failure.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

#include "support/AdventureFolders.h"
#include "support/CliProcess.h"
#include "support/RequestBytes.h"
#include "support/ScriptedServer.h"

using Reply = ScriptedServer::Reply;

namespace {

// script() drops as many characters as this holds from the front of a target without comparing
// them, so it suits targets that begin with this path.
const QByteArray kRoot = "/velmora/zanpo/";
// The login, the adventure list and the three lists of the chosen adventure.
constexpr int kPrelude = 5;
// The gated tests rest on this number: it is the --jobs value they pass, the size of a batch in
// batches() and the peak of waiting requests they expect.
constexpr int kJobs = 4;

// Multiples of kJobs, so that every batch of a stage can wait together at the server.
const QStringList kScripts = {"s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8"};
const QStringList kObjects = {"o1", "o2", "o3", "o4"};
// Only png and wav appear here, and stageOf() ranks both. The digit just before the extension sets
// how late an answer ends in the stage order test.
const QStringList kMedia = {"p1.png", "p2.png", "p3.png", "p4.png",
                            "w1.wav", "w2.wav", "w3.wav", "w4.wav"};

// The script or file a request asks for, without root and query. The root has 15 characters, so
// "/velmora/zanpo/velPtScp.php?..." has its '?' at 27 and yields the 12 characters "velPtScp.php";
// with no '?', the length -1 takes all the rest.
QByteArray script(const QByteArray& request) {
    const QByteArray target = requestTarget(request);
    const qsizetype end = target.indexOf('?');
    return target.mid(kRoot.size(), end < 0 ? -1 : end - kRoot.size());
}

// The value of one query key of a request, "" when it has none.
QByteArray queryValue(const QByteArray& request, const QByteArray& key) {
    const QByteArray target = requestTarget(request);
    // The leading '&' keeps a key from matching the tail of a longer one; it also means that a key
    // standing first, right after the '?', isn't found.
    const qsizetype at = target.indexOf("&" + key + "=");
    if (at < 0) {
        return {};
    }
    // Steps over '&', the key and '='. For "&Scp=s1" that is 5 characters on from the '&', where
    // "s1" starts. The value comes back as sent, with no percent-decoding.
    const qsizetype from = at + key.size() + 2;
    const qsizetype end = target.indexOf('&', from);
    return target.mid(from, end < 0 ? -1 : end - from);
}

// A list answer: the line "Ok", then one name a line, with no line end after the last name.
QByteArray lines(const QStringList& names) {
    return ("Ok\r\n" + names.join(QStringLiteral("\r\n"))).toLatin1();
}

// The name at the front tells the files apart, as the filler doesn't: "p1.png" and "w4.wav" both
// have six characters, so both end in 3000 bytes of value 6.
QByteArray mediaBytes(const QByteArray& name) {
    return "midia " + name + QByteArray(3000, char(name.size()));
}

// The service as this test needs it; `special` may answer a request first.
Reply serve(const QByteArray& request) {
    // Chosen by the script's name alone, first match wins. The exact velPtImg.php test therefore
    // has to stay above the "velPt" prefix test, which would answer a picture with a bare "Ok".
    const QByteArray name = script(request);
    if (name == "velLog.php") {
        // Built raw because the login answer also carries the Set-Cookie header;
        // sameRequestsAsOneAtATime looks for that cookie in the transfer's requests.
        const QByteArray body = "Ok\r\nana\r\nAna\r\na@x\r\n42\r\nv\r\n-\r\n8\r\n9\r\n-\r\nz\r\n-";
        return Reply::raw(
            "HTTP/1.1 200 OK\r\nSet-Cookie: sessao=abc123; Path=/\r\nContent-Length: " +
            QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }
    if (name == "velList.php") {
        // "cast", after the bar, is what the commands pass as --adventure.
        return Reply::ok("Ok\r\nJogo|cast");
    }
    if (name == "velLsScp.php") {
        return Reply::ok(lines(kScripts));
    }
    if (name == "velLsObj.php") {
        return Reply::ok(lines(kObjects));
    }
    if (name == "velLsArq.php") {
        return Reply::ok(lines(kMedia));
    }
    if (name == "velGtScp.php") {
        return Reply::ok("Ok\r\nscript " + queryValue(request, "Scp") + "\r\n");
    }
    if (name == "velGtObj.php") {
        return Reply::ok("Ok\r\nobjeto " + queryValue(request, "Obj"));
    }
    if (name == "velGtDef.php") {
        return Reply::ok("Ok\r\n[jogo]\r\n");
    }
    if (name == "velPtImg.php") {
        // The file's name in the answer lets the refusal test check that each media file is
        // reported with its own answer.
        return Reply::ok("Recebido: " + queryValue(request, "Arq"));
    }
    if (name.startsWith("velPt")) {
        return Reply::ok("Ok");
    }
    if (name.startsWith("cast-")) {
        // Media files are asked for by path, not through a script: "cast-p3.png" loses its first
        // five characters and gives the bytes of "p3.png".
        return Reply::ok(mediaBytes(name.mid(5)));
    }
    return Reply::raw("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
}

// Requests that carry one file each wait for a batch of kJobs; the rest go at once.
int batches(const QByteArray& request) {
    const QByteArray name = script(request);
    const bool perFile = name.startsWith("velGt") || name.startsWith("cast-") ||
                         name == "velPtScp.php" || name == "velPtObj.php" || name == "velPtImg.php";
    // The definitions file matches the "velGt" prefix but is fetched alone; a batch of kJobs would
    // never fill for it, so it goes at once.
    return perFile && name != "velGtDef.php" ? kJobs : 1;
}

// Where a transfer request belongs in the order of stages.
int stageOf(const QByteArray& request) {
    // Only the order of the numbers within one command matters. An upload gives 0 for scripts, 1
    // for objects, 2 for definitions and 3 or more for media; a download stops at 3.
    const QByteArray name = script(request);
    static const QList<QByteArray> order = {"velPtScp.php", "velPtObj.php", "velPtDef.php"};
    if (order.contains(name)) {
        return int(order.indexOf(name));
    }
    if (name == "velPtImg.php") {
        static const QList<QByteArray> media = {"jpg", "png", "gif", "wav", "mp3", "ogg"};
        const QByteArray file = queryValue(request, "Arq");
        // Each media type is a stage of its own in an upload: a png gives 3 + 1 = 4, a wav 3 + 3 =
        // 6. An extension outside the list would give 2 and tie with the definitions file, so a
        // new type in kMedia has to be in this list too.
        return 3 + int(media.indexOf(file.mid(file.lastIndexOf('.') + 1)));
    }
    // The upload's script request has returned above, so this takes the download's list and its
    // files. Both count as stage 0, and the order test does not compare them with each other.
    if (name.endsWith("Scp.php")) {
        return 0;
    }
    if (name.endsWith("Obj.php")) {
        return 1;
    }
    if (name == "velGtDef.php") {
        return 2;
    }
    return 3;  // the media list and the media files
}

// With several jobs the files finish in no fixed order, so reports are compared as sorted lines.
// Empty lines are dropped, which makes a final line end irrelevant.
QStringList sortedLines(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

// Every entry of a folder, hidden ones included.
QStringList everyEntry(const QString& dir) {
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

// Every test works on what init() builds: a server routed through special_ and then serve(), a
// filled folder Jogo, and a logged-in program. A test shapes its case by setting special_ and the
// server's gate before it runs the command, then judges the recorded requests, the output and the
// folder.
class TestCliJobs : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void sameRequestsAsOneAtATime_data();
    void sameRequestsAsOneAtATime();
    void stagesKeepTheirOrderOnSeveralConnections_data();
    void stagesKeepTheirOrderOnSeveralConnections();
    void refusalReportedAsOneAtATime_data();
    void refusalReportedAsOneAtATime();
    void failureLeavesNoPartialFile_data();
    void failureLeavesNoPartialFile();
    void jobsOutsideTheRangeAreWrongUsage_data();
    void jobsOutsideTheRangeAreWrongUsage();

  private:
    // The full path with a final slash, for the test's own file access; the commands get the bare
    // folder name instead.
    QString folder(const QString& name) const { return velmora_->path() + '/' + name + '/'; }
    QStringList transferCommand(const QString& command, const QString& folder, int jobs) const;
    // Runs the command; the transfer's requests (the prelude left out) come back.
    QList<ScriptedServer::Request> runRecorded(const QStringList& arguments, CliRun& run);

    std::unique_ptr<ScriptedServer> server_;
    // Looked up at each request, so a test can set it after init() has installed the route. A
    // Reply without bytes means that serve() is to answer.
    std::function<Reply(const QByteArray&)> special_;
    std::unique_ptr<QTemporaryDir> velmora_;
    std::unique_ptr<CliProcess> cli_;
};

void TestCliJobs::init() {
    // The last test's function may hold references to that test's local variables, which are gone
    // by now, so it must be dropped before the new server can take a request.
    special_ = {};
    server_ = std::make_unique<ScriptedServer>();
    server_->setRoute([this](const QByteArray& request) {
        if (special_) {
            const Reply answer = special_(request);
            // Empty bytes are the sign for "not mine", so a special answer needs at least one byte
            // of its own to be used.
            if (!answer.bytes.isEmpty()) {
                return answer;
            }
        }
        return serve(request);
    });
    velmora_ = std::make_unique<QTemporaryDir>();
    cli_ = loggedInCli(server_->root(), velmora_->path());
    QVERIFY(makeEmptyAdventure(velmora_->path(), "Jogo"));
    QVERIFY(writeFile(folder("Jogo") + "Jogo.ini", "[jogo]\nnome=Jogo\n"));
    // With the scripts, objects, definitions file and media, Jogo holds 8 + 4 + 1 + 8 = 21 files,
    // the count the tests derive from the lists.
    for (const QString& name : kScripts) {
        QVERIFY(writeFile(folder("Jogo") + name + ".scp", "script " + name.toLatin1() + "\n"));
    }
    for (const QString& name : kObjects) {
        QVERIFY(writeFile(folder("Jogo") + name + ".obj", "objeto " + name.toLatin1()));
    }
    for (const QString& name : kMedia) {
        QVERIFY(writeFile(folder("Jogo") + name, mediaBytes(name.toLatin1())));
    }
}

void TestCliJobs::cleanup() {
    // The program's wrapper goes first, before the server and the folder it was set up with.
    cli_.reset();
    server_.reset();
    velmora_.reset();
}

QStringList TestCliJobs::transferCommand(const QString& command, const QString& folder,
                                         int jobs) const {
    return {command, "--adventure", "cast", "--folder", folder, "--jobs", QString::number(jobs)};
}

QList<ScriptedServer::Request> TestCliJobs::runRecorded(const QStringList& arguments, CliRun& run) {
    // The server keeps its requests across runs, so the start is counted from here. After an
    // upload of 5 + 21 = 26 requests, the next run's prelude fills indexes 26 to 30 and its
    // transfer starts at 31.
    const qsizetype before = server_->requests().size();
    run = cli_->run(arguments);
    return server_->requests().mid(before + kPrelude);
}

void TestCliJobs::sameRequestsAsOneAtATime_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("parallel");
    QTest::newRow("upload") << "upload" << kJobs;
    QTest::newRow("download") << "download" << kJobs;
    // The most the help offers.
    QTest::newRow("upload, 16 at once") << "upload" << 16;
    QTest::newRow("download, 16 at once") << "download" << 16;
}

void TestCliJobs::sameRequestsAsOneAtATime() {
    QFETCH(QString, command);
    QFETCH(int, parallel);
    const bool upload = command == QLatin1String("upload");
    QVERIFY(makeEmptyAdventure(velmora_->path(), "Um"));
    QVERIFY(makeEmptyAdventure(velmora_->path(), "Quatro"));

    // Index 0 is the run with one job, the model; index 1 is the parallel run held against it.
    QList<QByteArray> requests[2];
    CliRun runs[2];
    const int jobs[2] = {1, parallel};
    // An upload reads the same folder twice, but each download gets an empty one, so that the
    // second run doesn't meet the files of the first.
    const QString folders[2] = {upload ? "Jogo" : "Um", upload ? "Jogo" : "Quatro"};
    for (int i = 0; i < 2; ++i) {
        // One job can't bring four requests together, so its run has no gate. The run with 16 has
        // none either; only a run with exactly kJobs is held in batches.
        server_->setGate(jobs[i] == kJobs ? batches : ScriptedServer::Gate());
        for (const auto& request :
             runRecorded(transferCommand(command, folders[i], jobs[i]), runs[i])) {
            QVERIFY2(!request.heldTooLong, request.bytes.left(80).constData());
            // The multipart boundary is taken out because the requests are compared byte for byte.
            requests[i] << withoutBoundary(request.bytes);
        }
        QCOMPARE(runs[i].exitCode, 0);
        // Parallel requests arrive in varying order. Sorting leaves the comparison to what was
        // sent and how often; a file sent twice or left out still shows.
        std::sort(requests[i].begin(), requests[i].end());
    }
    // Every file on its own request, as one at a time sends them, the session's cookie too.
    const qsizetype files = kScripts.size() + kObjects.size() + 1 + kMedia.size();
    // The 21 files take one request each; a download also asks for the lists of scripts, objects
    // and media again after the prelude, which makes 24.
    QCOMPARE(requests[0].size(), upload ? files : files + 3);
    QCOMPARE(requests[1], requests[0]);
    for (const QByteArray& request : requests[1]) {
        QVERIFY2(request.contains("\r\nCookie: sessao=abc123\r\n"), request.left(200).constData());
    }
    QCOMPARE(sortedLines(runs[1].outText()), sortedLines(runs[0].outText()));
    const QString done = upload ? "Upload completo." : "Download completo.";
    QVERIFY2(runs[1].errText().contains(done), qPrintable(runs[1].errText()));
    // Both %1 marks take the same number, so the text looked for is "21 de 21".
    QVERIFY2(runs[1].errText().contains(QStringLiteral("%1 de %1").arg(files)),
             qPrintable(runs[1].errText()));
    if (!upload) {
        QStringList names = everyEntry(folder("Um"));
        QCOMPARE(everyEntry(folder("Quatro")).size(), names.size());
        QCOMPARE(names.size(), files);
        // The definitions file is named after its folder, Um.ini here and Quatro.ini there, so it
        // leaves the loop by name and is compared on its own below.
        names.removeAll(QStringLiteral("Um.ini"));
        for (const QString& name : names) {
            QCOMPARE(readFile(folder("Quatro") + name), readFile(folder("Um") + name));
        }
        // Two folders could agree and both be wrong; this checks one file against the bytes the
        // server gave.
        QCOMPARE(readFile(folder("Quatro") + "p2.png"), mediaBytes("p2.png"));
        QCOMPARE(readFile(folder("Quatro") + "Quatro.ini"), readFile(folder("Um") + "Um.ini"));
    }
}

void TestCliJobs::stagesKeepTheirOrderOnSeveralConnections_data() {
    sameRequestsAsOneAtATime_data();
}

void TestCliJobs::stagesKeepTheirOrderOnSeveralConnections() {
    // Only the command is read from the shared rows: this test uses kJobs workers throughout, to
    // match the gate's batches.
    QFETCH(QString, command);
    QVERIFY(makeEmptyAdventure(velmora_->path(), "Copia"));
    server_->setGate(batches);
    // The answers of a batch end one after another (every file name ends in its number), so a
    // stage that went on before all of its files had their answers shows.
    special_ = [](const QByteArray& request) {
        if (batches(request) == 1) {
            return Reply();
        }
        const QByteArray target = requestTarget(request);
        // Searched from the end, so the last digit in the target decides. A 3 gives 3 % 4 * 100 =
        // 300 and a 4 gives 0, so names 1 to 4, like 5 to 8, get the delays 100, 200, 300 and 0.
        const auto digit = std::find_if(target.rbegin(), target.rend(),
                                        [](char c) { return c >= '0' && c <= '9'; });
        return serve(request).lastByteAfter(digit == target.rend() ? 0
                                                                   : (*digit - '0') % kJobs * 100);
    };
    CliRun run;
    const QList<ScriptedServer::Request> requests = runRecorded(
        transferCommand(command, command == QLatin1String("upload") ? "Jogo" : "Copia", kJobs),
        run);
    QCOMPARE(run.exitCode, 0);
    // The loops below would pass on an empty list. An upload brings 21 requests here and a
    // download 24.
    QVERIFY(requests.size() > 20);
    for (const auto& earlier : requests) {
        QVERIFY2(!earlier.heldTooLong, earlier.bytes.left(80).constData());
        for (const auto& later : requests) {
            // Every pair from different stages is checked, not just neighbours: the earlier answer
            // must have ended before the later request arrived. Pairs within one stage may overlap
            // freely.
            if (stageOf(earlier.bytes) < stageOf(later.bytes)) {
                QVERIFY2(earlier.answered < later.arrived,
                         (requestTarget(later.bytes) + " came before the answer to " +
                          requestTarget(earlier.bytes))
                             .constData());
            }
        }
    }
    // Each batch waited for kJobs requests at once, so kJobs connections were busy together.
    QCOMPARE(server_->mostWaiting(), kJobs);
    if (command == QLatin1String("download")) {
        // Kept connections: the one the prelude opened and the other workers' own, besides
        // the three that brought the adventure's lists beside the account's.
        QVERIFY2(server_->mostOpen() <= kJobs, qPrintable(QString::number(server_->mostOpen())));
        // With kJobs at 4 this allows seven connections over the whole run, while the check above
        // allows four open at the same time.
        QVERIFY2(server_->connectionCount() <= kJobs + 3,
                 qPrintable(QString::number(server_->connectionCount())));
    }
}

void TestCliJobs::refusalReportedAsOneAtATime_data() {
    QTest::addColumn<int>("jobs");
    QTest::newRow("one at a time") << 1;
    QTest::newRow("four at a time") << kJobs;
}

// Two scripts, both out at once with --jobs: the first is refused, the second was already on
// its way. The report and the later stages are those of one at a time.
void TestCliJobs::refusalReportedAsOneAtATime() {
    QFETCH(int, jobs);
    // Removes s3 to s8 and leaves s1 and s2, the two scripts this case needs.
    for (const QString& name : kScripts.mid(2)) {
        QVERIFY(QFile::remove(folder("Jogo") + name + ".scp"));
    }
    special_ = [](const QByteArray& request) {
        if (script(request) == "velPtScp.php" && queryValue(request, "Scp") == "s1") {
            // The refusal is an ordinary HTTP success whose body doesn't begin with "Ok"; the
            // report is expected to repeat that body after the file's name.
            return Reply::ok("Script recusado: grande demais");
        }
        return Reply();
    };
    // Holding both scripts until they are together makes sure s2 is on its way when s1 is refused.
    // The batch is 2, not kJobs, as only two scripts are left; with one job nothing may be held.
    server_->setGate([jobs](const QByteArray& request) {
        return jobs > 1 && script(request) == "velPtScp.php" ? 2 : 1;
    });
    CliRun run;
    const QList<ScriptedServer::Request> requests =
        runRecorded(transferCommand("upload", "Jogo", jobs), run);
    QCOMPARE(run.exitCode, 1);
    // "recus" catches both "recusado" and "recusou", so the comparison covers the file's own line
    // and the closing count, and fails on a further refusal.
    QStringList problems = run.errText().split(QLatin1Char('\n')).filter(QStringLiteral("recus"));
    QCOMPARE(problems, (QStringList{"s1.scp: Script recusado: grande demais",
                                    "integrador-cli: O Trevanda recusou 1 arquivo(s)."}));
    QCOMPARE(sortedLines(run.outText()),
             sortedLines(QStringLiteral("p1.png: Recebido: p1.png\np2.png: Recebido: p2.png\n"
                                        "p3.png: Recebido: p3.png\np4.png: Recebido: p4.png\n"
                                        "w1.wav: Recebido: w1.wav\nw2.wav: Recebido: w2.wav\n"
                                        "w3.wav: Recebido: w3.wav\nw4.wav: Recebido: w4.wav")));
    QList<QByteArray> scripts;
    QList<QByteArray> later;
    for (const auto& request : requests) {
        QVERIFY(!request.heldTooLong);
        if (script(request.bytes) == "velPtScp.php") {
            scripts << queryValue(request.bytes, "Scp");
        } else {
            later << requestTarget(request.bytes);
        }
    }
    std::sort(scripts.begin(), scripts.end());
    // With one job the refusal of s1 comes before s2 is sent, so s2 is not sent at all.
    const QList<QByteArray> sent =
        jobs == 1 ? QList<QByteArray>{"s1"} : QList<QByteArray>{"s1", "s2"};
    QCOMPARE(scripts, sent);
    // The refusal ends the script stage but not the transfer: 4 objects, the definitions file and
    // 8 media files still go, 13 requests.
    QCOMPARE(later.size(), kObjects.size() + 1 + kMedia.size());
}

void TestCliJobs::failureLeavesNoPartialFile_data() {
    QTest::addColumn<QByteArray>("failing");  // the script and item that fails
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<bool>("stalls");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("completes");  // as one at a time, a media file's failure skips it
    // The expected message stops before the port, which differs between runs. A script's failure
    // names the file and ends the download; the media rows expect a count and a completed
    // download.
    QTest::newRow("script cut short")
        << QByteArray("velGtScp.php") << QByteArray("s6") << false
        << "integrador-cli: s6.scp: não foi possível baixar de http://127.0.0.1:" << false;
    QTest::newRow("media cut short") << QByteArray("cast-p3.png") << QByteArray() << false
                                     << "integrador-cli: 1 arquivo(s) não baixado(s)." << true;
    QTest::newRow("media stalled") << QByteArray("cast-w2.wav") << QByteArray() << true
                                   << "integrador-cli: 1 arquivo(s) não baixado(s)." << true;
}

void TestCliJobs::failureLeavesNoPartialFile() {
    QFETCH(QByteArray, failing);
    QFETCH(QByteArray, item);
    QFETCH(bool, stalls);
    QFETCH(QString, message);
    QFETCH(bool, completes);
    QVERIFY(makeEmptyAdventure(velmora_->path(), "Copia"));
    QStringList files;
    for (const QString& name : kScripts) {
        files << name + ".scp";
    }
    for (const QString& name : kObjects) {
        files << name + ".obj";
    }
    files << kMedia << "Copia.ini";
    for (const QString& file : files) {
        // Every file the download will write exists beforehand with known old text, so an
        // untouched file can be told from a replaced one.
        QVERIFY(writeFile(folder("Copia") + file, "antigo " + file.toLatin1()));
    }
    special_ = [&](const QByteArray& request) {
        // A script is picked by its Scp value, such as "s6"; a media file is already named by its
        // path, so its row leaves the item empty.
        if (script(request) != failing || (!item.isEmpty() && queryValue(request, "Scp") != item)) {
            return Reply();
        }
        // The answer promises 100000 bytes and brings 9. It starts with a proper "Ok" line, so the
        // failure comes from the missing bytes and not from a refusal.
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
        const Reply reply = Reply::raw(head + "Ok\r\nparte");
        return stalls ? reply.stalling() : reply.closing();
    };
    server_->setGate(batches);
    CliRun run;
    runRecorded(transferCommand("download", "Copia", kJobs), run);
    // The status is 3 in every row, also where the download goes on to its end without the failed
    // media file.
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.errText().contains(message), qPrintable(run.errText()));
    QCOMPARE(run.errText().contains(QStringLiteral("Download completo.")), completes);

    // Each file is its old self or its whole new content; nothing else is in the folder.
    QStringList expected = files;
    expected.sort();
    // Hidden entries are listed too, so a partial file left under whatever name makes the lists
    // differ.
    QCOMPARE(everyEntry(folder("Copia")), expected);
    int replaced = 0;
    for (const QString& file : files) {
        const QByteArray bytes = readFile(folder("Copia") + file);
        const QByteArray name = file.toLatin1();
        QByteArray whole;
        if (file.endsWith(QLatin1String(".scp"))) {
            // A text file holds what followed the "Ok" line in the answer: for "s6.scp" the name
            // is cut at the dot, giving "script s6" and its line end.
            whole = "script " + name.left(name.indexOf('.')) + "\r\n";
        } else if (file.endsWith(QLatin1String(".obj"))) {
            whole = "objeto " + name.left(name.indexOf('.'));
        } else if (file.endsWith(QLatin1String(".ini"))) {
            whole = "[jogo]\r\n";
        } else {
            whole = mediaBytes(name);
        }
        QVERIFY2(bytes == "antigo " + name || bytes == whole, qPrintable(file));
        replaced += bytes == whole ? 1 : 0;
    }
    // The name on disk of the file that failed: "cast-p3.png" without its first five characters is
    // "p3.png", and the item "s6" becomes "s6.scp".
    const QString failed =
        item.isEmpty() ? QString::fromLatin1(failing.mid(5)) : QString::fromLatin1(item) + ".scp";
    QCOMPARE(readFile(folder("Copia") + failed), "antigo " + failed.toLatin1());
    // The files of the batch around the failure were on their way and still arrived.
    QVERIFY(replaced >= kJobs);
}

void TestCliJobs::jobsOutsideTheRangeAreWrongUsage_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("jobs");
    // 0 and 17 lie just outside the range on either side. The other rows are not plain numbers
    // from 1 to 16: a sign, a word, a leading blank, a value too large for 64 bits, and nothing at
    // all.
    QTest::newRow("upload 0") << "upload"
                              << "0";
    QTest::newRow("upload 17") << "upload"
                               << "17";
    QTest::newRow("download -1") << "download"
                                 << "-1";
    QTest::newRow("download word") << "download"
                                   << "quatro";
    QTest::newRow("download blank") << "download"
                                    << " 4";
    QTest::newRow("download huge") << "download"
                                   << "99999999999999999999";
    QTest::newRow("upload empty") << "upload"
                                  << "";
}

void TestCliJobs::jobsOutsideTheRangeAreWrongUsage() {
    QFETCH(QString, command);
    QFETCH(QString, jobs);
    const CliRun run =
        cli_->run({command, "--adventure", "cast", "--folder", "Jogo", "--jobs", jobs});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.errText().contains(QStringLiteral("--jobs precisa de um número de 1 a 16")),
             qPrintable(run.errText()));
    // The value is rejected before the login, so the service hears nothing.
    QCOMPARE(server_->requests().size(), 0);
}

// Runs the tests without a graphical application. The moc file has to be included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCliJobs)
#include "tst_clijobs.moc"
