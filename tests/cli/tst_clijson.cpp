// integrador-cli upload and download with --json: one compact JSON object a line on stdout
// for each event, in the order they happened, and nothing else; the last line says how the
// command ended.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include "support/AdventureFolders.h"
#include "support/AdventureService.h"
#include "support/CliProcess.h"
#include "support/ScriptedServer.h"

using Reply = ScriptedServer::Reply;

namespace {

// Every line of `out` as the object it holds; fails the test on any other line.
QList<QJsonObject> objectsIn(const QByteArray& out) {
    QList<QJsonObject> objects;
    QByteArrayList lines = out.split('\n');
    // QVERIFY2 returns from the function it stands in without a value, so it needs a void lambda
    // here; a failure marks the test but leaves only the lambda. Output that ends in a newline
    // splits into its lines plus one empty piece, which takeLast drops: "{}\n" gives "{}" and "".
    [&] { QVERIFY2(lines.takeLast().isEmpty(), out.constData()); }();
    for (const QByteArray& line : lines) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        // An empty line or a bare JSON value such as 3 fails here too, since only an object is
        // accepted.
        [&] {
            QVERIFY2(error.error == QJsonParseError::NoError && document.isObject(),
                     line.constData());
            // Qt writes U+007F to U+009F raw, the program escapes them.
            if (!line.contains("\\u00")) {
                // Reserialising must give the same bytes, which rules out stray spaces.
                // QJsonObject keeps its keys sorted, so the line must have them in that order as
                // well.
                QCOMPARE(document.toJson(QJsonDocument::Compact), line);
            }
        }();
        // Runs even when the checks above failed; a line that didn't parse then adds an empty
        // object.
        objects << document.object();
    }
    return objects;
}

// The result has one entry per object, so positions match those in `objects`; an object without
// "event" gives an empty string.
QStringList eventsOf(const QList<QJsonObject>& objects) {
    QStringList events;
    for (const QJsonObject& object : objects) {
        events << object.value(QStringLiteral("event")).toString();
    }
    return events;
}

}  // namespace

// QtTest calls init() before each data row and cleanup() after it, so no row sees files, routes or
// environment left by another. A test sets up an AdventureService, installs its route on the
// server, runs the program to its end and only then reads the captured lines through objectsIn().
class TestCliJson : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void eventsInOrderThenTheEnd_data();
    void eventsInOrderThenTheEnd();
    void dryRunListsInStageOrder();
    void aBigFileTellsItsBytes();
    void valuesMaskedLinesIntact_data();
    void valuesMaskedLinesIntact();

  private:
    std::unique_ptr<ScriptedServer> server_;
    std::unique_ptr<QTemporaryDir> velmora_;
    std::unique_ptr<CliProcess> cli_;
};

void TestCliJson::init() {
    server_ = std::make_unique<ScriptedServer>();
    velmora_ = std::make_unique<QTemporaryDir>();
    // The server and the folder have to exist first, as the process is given the address of one
    // and the path of the other.
    cli_ = loggedInCli(server_->root(), velmora_->path());
    QVERIFY(makeEmptyAdventure(velmora_->path(), "Jogo"));
    const QString folder = velmora_->path() + "/Jogo/";
    // One script, one object and one media file, so an upload passes through each kind. The tests
    // expect Jogo.ini as a fourth file, though it isn't among those written here.
    QVERIFY(writeFile(folder + "a.scp", "linha 1\nlinha 2\n"));
    QVERIFY(writeFile(folder + "b.obj", "objeto\r\n"));
    QVERIFY(writeFile(folder + "c.png", "imagem"));
}

void TestCliJson::cleanup() {
    // The process goes first, while the server and the folder it was pointed at still exist.
    cli_.reset();
    server_.reset();
    velmora_.reset();
}

void TestCliJson::eventsInOrderThenTheEnd_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("scriptAnswer");  // to the upload of a.scp
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("finished");  // the files that finished, in order

    const QStringList upload{"upload", "--adventure", "cast", "--folder", "Jogo", "--json"};
    QTest::newRow("upload") << upload << QByteArray("Ok") << true << 0
                            << QStringList{"a.scp", "b.obj", "Jogo.ini", "c.png"};
    // Two jobs must not change the order in which files finish: the list is the same as for the
    // plain upload.
    QTest::newRow("upload, one at a time of two jobs")
        << (upload + QStringList{"--jobs", "2"}) << QByteArray("Ok") << true << 0
        << QStringList{"a.scp", "b.obj", "Jogo.ini", "c.png"};
    // A refusal doesn't stop the upload: a.scp still counts as finished, the other three follow,
    // and only the exit code turns to 1.
    QTest::newRow("upload, a script refused")
        << upload << QByteArray("Script recusado") << true << 1
        << QStringList{"a.scp", "b.obj", "Jogo.ini", "c.png"};
    QTest::newRow("download") << QStringList{"download", "--adventure", "cast",
                                             "--folder", "Jogo",        "--json"}
                              << QByteArray("Ok") << true << 0
                              << QStringList{"s.scp", "Jogo.ini", "m.png"};
    // Exit code 3 sets a failed connection apart from a refused file, which gives 1.
    QTest::newRow("service not reached")
        << upload << QByteArray("Ok") << false << 3 << QStringList{};
}

void TestCliJson::eventsInOrderThenTheEnd() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, scriptAnswer);
    QFETCH(bool, reachable);
    QFETCH(int, exitCode);
    QFETCH(QStringList, finished);
    AdventureService service;
    // The names follow an "Ok" line. The script is listed bare and comes out as s.scp, while the
    // media name already carries its extension.
    service.scripts = "Ok\r\ns";
    service.media = "Ok\r\nm.png";
    service.answer = [scriptAnswer](const QByteArray& target) {
        // Matching the end of the target limits the scripted answer to a.scp.
        if (target.contains("velPtScp.php") && target.endsWith("Scp=a")) {
            return Reply::ok(scriptAnswer);
        }
        if (target.endsWith("cast-m.png")) {
            return Reply::ok("imagem baixada");
        }
        if (target.contains("velGtDef.php")) {
            return Reply::ok("Ok\r\n[jogo]");
        }
        return Reply();
    };
    server_->setRoute(service.route());
    if (!reachable) {
        // Listening without a port lets the system pick a free one; closing it again leaves an
        // address where the connection fails. The port is read before close(), because
        // serverPort() gives 0 once the server no longer listens.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        cli_ = std::make_unique<CliProcess>(QStringLiteral("http://127.0.0.1:%1/").arg(port),
                                            velmora_->path());
        // This process replaces the one init() got from loggedInCli(), so the login has to be set
        // by hand.
        cli_->setEnv(QStringLiteral("TREVANDA_LOGIN"), QStringLiteral("ana"));
        cli_->setEnv(QStringLiteral("TREVANDA_PASSWORD"), QStringLiteral("pw"));
    }

    const CliRun run = cli_->run(arguments);
    QCOMPARE(run.exitCode, exitCode);
    const QList<QJsonObject> objects = objectsIn(run.out);
    // Guards the first() and last() calls below, which must not be made on an empty list.
    QVERIFY(!objects.isEmpty());
    const QStringList events = eventsOf(objects);
    QCOMPARE(events.count(QStringLiteral("end")), 1);
    QCOMPARE(events.last(), QStringLiteral("end"));
    // The default of -1 matches none of the expected codes, so a missing "exit" can't pass for 0.
    QCOMPARE(objects.last().value(QStringLiteral("exit")).toInt(-1), exitCode);
    // The "error" key is there exactly when the command failed, a refused script included.
    QCOMPARE(objects.last().contains(QStringLiteral("error")), exitCode != 0);
    if (!reachable) {
        // Without a connection there is not even a "begin": the closing line is the whole output.
        QCOMPARE(events, QStringList{"end"});
        QVERIFY(objects.last()
                    .value(QStringLiteral("error"))
                    .toString()
                    .startsWith(QStringLiteral("Tente novamente! (http://127.0.0.1:")));
        return;
    }
    QCOMPARE(events.first(), QStringLiteral("begin"));

    // Each file starts, then finishes, with its kind, and the stages come before their files.
    QStringList started;
    QStringList ended;
    for (const QJsonObject& object : objects) {
        const QString event = object.value(QStringLiteral("event")).toString();
        const QString file = object.value(QStringLiteral("file")).toString();
        if (event == QLatin1String("started")) {
            QVERIFY(!started.contains(file));
            started << file;
        } else if (event == QLatin1String("finished")) {
            // Checks membership, not adjacency, so events of other files may come between a file's
            // start and its finish.
            QVERIFY2(started.contains(file) && !ended.contains(file), qPrintable(file));
            ended << file;
            QVERIFY(object.contains(QStringLiteral("bytes")));
            const QString kind = object.value(QStringLiteral("kind")).toString();
            // An uploaded media file's answer is never judged: no claim either way.
            const bool judged = kind != QLatin1String("media") || arguments.first() != "upload";
            // isBool() is false for a missing key as well as for null. Uploading c.png must give
            // no boolean, while downloading m.png must give one.
            QCOMPARE(object.value(QStringLiteral("accepted")).isBool(), judged);
            QVERIFY2(QStringList({"script", "object", "definitions", "media"}).contains(kind),
                     qPrintable(kind));
            if (file == QLatin1String("a.scp")) {
                // Only upload rows have a.scp, and its answer alone decides their exit code: "Ok"
                // means 0 and accepted, "Script recusado" means 1 and not accepted.
                QCOMPARE(object.value(QStringLiteral("accepted")).toBool(), exitCode == 0);
                QCOMPARE(object.value(QStringLiteral("reply")).toString(),
                         QString::fromUtf8(scriptAnswer));
            }
            if (file == QLatin1String("c.png")) {
                QCOMPARE(kind, QStringLiteral("media"));
                QCOMPARE(object.value(QStringLiteral("reply")).toString(),
                         QStringLiteral("Recebido"));
            }
            if (file == QLatin1String("m.png")) {
                // "imagem baixada" is 14 bytes long.
                QCOMPARE(object.value(QStringLiteral("bytes")).toInt(), 14);
            }
        }
    }
    // Comparing the whole list also catches a file that never finished, which the loop alone would
    // miss.
    QCOMPARE(ended, finished);
    QVERIFY(events.indexOf(QStringLiteral("stage")) < events.indexOf(QStringLiteral("started")));
}

void TestCliJson::dryRunListsInStageOrder() {
    // The names are picked so that alphabetical order would fail: 0.wav sorts first but belongs
    // last, and z.jpg sorts last but must come before c.png.
    QVERIFY(writeFile(velmora_->path() + "/Jogo/a.gif", "gif"));
    QVERIFY(writeFile(velmora_->path() + "/Jogo/z.jpg", "jpg"));
    QVERIFY(writeFile(velmora_->path() + "/Jogo/0.wav", "wav"));
    server_->setRoute(AdventureService().route());
    const CliRun run =
        cli_->run({"upload", "--adventure", "cast", "--folder", "Jogo", "--json", "--dry-run"});
    QCOMPARE(run.exitCode, 0);
    QStringList planned;
    for (const QJsonObject& object : objectsIn(run.out)) {
        if (object.value(QStringLiteral("event")).toString() == QLatin1String("planned")) {
            planned << object.value(QStringLiteral("file")).toString() + ' ' +
                           object.value(QStringLiteral("kind")).toString();
        }
    }
    // Scripts, objects, the definitions, then the media by type: jpg, png, gif, wav.
    QCOMPARE(planned, QStringList({"a.scp script", "b.obj object", "Jogo.ini definitions",
                                   "z.jpg media", "c.png media", "a.gif media", "0.wav media"}));
    QCOMPARE(eventsOf(objectsIn(run.out)).last(), QStringLiteral("end"));
}

// A download of a few seconds: its bytes so far come between its start and its end, growing.
void TestCliJson::aBigFileTellsItsBytes() {
    // 6 MiB in pieces of 64 KiB makes 96 pieces; at 25 ms each the download lasts about 2.4
    // seconds, long enough for several progress events.
    const QByteArray big(6 << 20, 'm');
    AdventureService service;
    service.media = "Ok\r\nm.png";
    service.answer = [&big](const QByteArray& target) {
        if (target.contains("velGtDef.php")) {
            return Reply::ok("Ok\r\n[jogo]");
        }
        if (!target.endsWith("cast-m.png")) {
            return Reply();
        }
        // The reply is raw, so its header is written by hand; Content-Length tells the client
        // where the body ends.
        return Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(big.size()) +
                          "\r\n\r\n")
            .trickling(25, big, 64 * 1024);
    };
    server_->setRoute(service.route());
    const CliRun run = cli_->run({"download", "--adventure", "cast", "--folder", "Jogo", "--json"});
    QCOMPARE(run.exitCode, 0);
    QStringList seen;  // the big file's events, in order
    qint64 last = 0;
    for (const QJsonObject& object : objectsIn(run.out)) {
        if (object.value(QStringLiteral("file")).toString() != QLatin1String("m.png")) {
            continue;
        }
        const QString event = object.value(QStringLiteral("event")).toString();
        seen << event;
        if (event == QLatin1String("progress")) {
            const qint64 bytes = object.value(QStringLiteral("bytes")).toInteger();
            // Starting from 0, each count must exceed the one before, so a repeated value fails;
            // the last may equal the full size.
            QVERIFY(bytes > last && bytes <= big.size());
            last = bytes;
        }
    }
    // Five events mean the start, the finish and at least three progress events between them. It
    // also keeps the mid() length below positive.
    QVERIFY2(seen.size() >= 5, qPrintable(seen.join(QLatin1Char(' '))));
    QCOMPARE(seen.first(), QStringLiteral("started"));
    QCOMPARE(seen.last(), QStringLiteral("finished"));
    QCOMPARE(seen.mid(1, seen.size() - 2),
             QStringList(seen.size() - 2, QStringLiteral("progress")));
}

// The password is masked in the values that come from outside, never in the finished line: a
// password that is a JSON word, a key or one letter leaves every line valid, its events and
// kinds whole. Characters a terminal may act on are escaped, not written raw.
void TestCliJson::valuesMaskedLinesIntact_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("scriptAnswer");  // to the upload of a.scp, in Windows-1252
    QTest::addColumn<QString>("reply");            // its reply as the JSON carries it

    QTest::newRow("a JSON word") << "true" << QByteArray("Ok") << "Ok";
    // The letter occurs in "event", "begin" and "end", so masking whole lines would damage them
    // all.
    QTest::newRow("one letter") << "e" << QByteArray("Ok") << "Ok";
    QTest::newRow("a key") << "file" << QByteArray("Ok") << "Ok";
    // Here the password does occur in a value, so that part of the reply, and nothing else,
    // becomes ***.
    QTest::newRow("echoed") << "file" << QByteArray("Senha file errada") << "Senha *** errada";
    // 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no letter in Windows-1252: C1 controls.
    QTest::newRow("C1 controls") << "pw" << QByteArray("a\x81\x8d\x8f\x90\x9d\x7fz")
                                 << QString(QLatin1Char('a')) + QChar(0x81) + QChar(0x8D) +
                                        QChar(0x8F) + QChar(0x90) + QChar(0x9D) + QChar(0x7F) +
                                        QLatin1Char('z');
}

void TestCliJson::valuesMaskedLinesIntact() {
    QFETCH(QString, password);
    QFETCH(QByteArray, scriptAnswer);
    QFETCH(QString, reply);
    AdventureService service;
    service.answer = [scriptAnswer](const QByteArray& target) {
        if (target.contains("velPtScp.php") && target.endsWith("Scp=a")) {
            return Reply::ok(scriptAnswer);
        }
        return Reply();
    };
    server_->setRoute(service.route());
    // Overrides the password the process got in init(), so it must come before run().
    cli_->setEnv(QStringLiteral("TREVANDA_PASSWORD"), password);
    const CliRun run = cli_->run({"upload", "--adventure", "cast", "--folder", "Jogo", "--json"});
    QCOMPARE(run.exitCode, scriptAnswer == "Ok" ? 0 : 1);
    const QList<QJsonObject> objects = objectsIn(run.out);
    // Failures inside objectsIn() don't stop its caller; this ends the test before malformed
    // objects are examined.
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(eventsOf(objects).first(), QStringLiteral("begin"));
    QCOMPARE(eventsOf(objects).last(), QStringLiteral("end"));
    int finished = 0;
    for (const QJsonObject& object : objects) {
        if (object.value(QStringLiteral("event")).toString() != QLatin1String("finished")) {
            continue;
        }
        ++finished;
        const QString kind = object.value(QStringLiteral("kind")).toString();
        QVERIFY(QStringList({"script", "object", "definitions", "media"}).contains(kind));
        QCOMPARE(object.value(QStringLiteral("accepted")).isBool(), kind != QLatin1String("media"));
        if (object.value(QStringLiteral("file")).toString() == QLatin1String("a.scp")) {
            // The parsed value holds the real characters again, whether or not they were escaped;
            // the byte loop at the end checks the escaping itself.
            QCOMPARE(object.value(QStringLiteral("reply")).toString(), reply);
        }
    }
    // Counts a.scp, b.obj, Jogo.ini and c.png, so the checks in the loop can't pass by never
    // running.
    QCOMPARE(finished, 4);
    // No C1 control in UTF-8 (0xC2 0x80 to 0xC2 0x9F) nor DEL reaches the output raw.
    for (qsizetype i = 0; i < run.out.size(); ++i) {
        // Where char is signed, 0xC2 would read as a negative number and never match.
        const auto c = static_cast<unsigned char>(run.out.at(i));
        QVERIFY2(c != 0x7F, run.out.constData());
        // In valid UTF-8 the byte after 0xC2 is at least 0x80, so the upper bound is enough: C2 81
        // fails, while C2 A0, the no-break space, passes.
        QVERIFY2(!(c == 0xC2 && i + 1 < run.out.size() &&
                   static_cast<unsigned char>(run.out.at(i + 1)) <= 0x9F),
                 run.out.constData());
    }
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestCliJson)
#include "tst_clijson.moc"
