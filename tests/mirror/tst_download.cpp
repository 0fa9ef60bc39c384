// The download against a scripted service.
#include <QDir>
#include <QFile>
#include <QtTest>

#include "core/Failure.h"
#include "support/MirrorFixture.h"
#include "support/RequestBytes.h"

using Reply = ScriptedServer::Reply;

namespace {
// Expected targets are spelled out as bytes, so a change in the path, the parameter order or the
// escaping shows up in the comparison.
const QByteArray kRoot = "/velmora/zanpo/";
// List and definitions requests end with this query, and item requests add `&Scp=` or `&Obj=`
// after it. Media requests go without it.
const QByteArray kKeys = "?Login=ana&Senha=pw&Pfx=cast";

// Scripts and objects empty, definitions refused: only the media stage does anything.
void enqueueNoTexts(ScriptedServer& server) {
    // Replies are used up in the order the download asks: script list, object list, definitions. A
    // list of "Ok" alone names nothing, so no item request follows and three replies cover these
    // stages. The caller queues the media list next.
    server.enqueue(Reply::ok("Ok"));
    server.enqueue(Reply::ok("Ok"));
    server.enqueue(Reply::ok("Sem definições"));
}

// The length is taken from the array, so NUL bytes inside a picture are counted and sent; "png"
// announces 3.
QByteArray media(const QByteArray& bytes, const QByteArray& type = "image/png") {
    return "HTTP/1.1 200 OK\r\nContent-Type: " + type +
           "\r\nContent-Length: " + QByteArray::number(bytes.size()) + "\r\n\r\n" + bytes;
}
}  // namespace

// Each test builds its own fixture, queues the replies in the order the download will ask for
// them, runs it once or more, then looks at the folder, the form and the recorded requests. A
// missing or extra reply in the queue shifts the later ones to the wrong stage. Qt Test feeds a
// `_data` slot to the slot of the same name.
class TestDownload : public QObject {
    Q_OBJECT
  private slots:
    void selectionChecks();
    void scriptTransfer_data();
    void scriptTransfer();
    void listsAndStages();
    void definitionsTakeLocalName();
    void unsafeNamesMakeNoRequest();
    void mediaFiles();
    void failedMediaKeepsOldFile();
    void failedWriteEndsDownload();
    void gaugeRange_data();
    void gaugeRange();
};

// The selection is checked before anything touches the network: no lamp is lit and no connection
// is opened in either call.
void TestDownload::selectionChecks() {
    MirrorFixture f;
    // Both selections are missing in the first call, so the message also proves that the server
    // side is checked first.
    f.form.prefix = "...";
    f.form.localName = "";
    f.mirror.download();
    QCOMPARE(f.form.status, QStringLiteral("Não selecionou um adventure no servidor Trevanda!!!"));
    f.form.prefix = "cast";
    f.mirror.download();
    QCOMPARE(f.form.status, QStringLiteral("Não selecionou um adventure na pasta Velmora!!!"));
    QVERIFY(f.form.lamps.isEmpty());
    QCOMPARE(f.server.connectionCount(), 0);
}

// Only a first line of exactly "Ok" lets a file be written, and the file gets what follows that
// line's CR LF. Rows with `written` false leave `content` empty, because there is no file to read.
void TestDownload::scriptTransfer_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("content") << QByteArray("Ok\r\nlinha 1\r\nlinha 2") << true
                             << QByteArray("linha 1\r\nlinha 2");
    // An empty file and no file both read as empty bytes; `written` tells the two apart.
    QTest::newRow("Ok alone: empty file") << QByteArray("Ok") << true << QByteArray();
    QTest::newRow("Ok CR LF alone: empty file") << QByteArray("Ok\r\n") << true << QByteArray();
    QTest::newRow("LF-only content stays")
        << QByteArray("Ok\r\na\nb\n") << true << QByteArray("a\nb\n");
    // The bytes must come out as they went in. They are not valid UTF-8, so a detour through that
    // encoding would change them.
    QTest::newRow("bytes above 127 kept")
        << QByteArray("Ok\r\n\xE7\x80\xFF") << true << QByteArray("\xE7\x80\xFF");
    // The explicit length carries the bytes after the inner NUL into the reply; a plain char
    // pointer would stop there and the row would test nothing.
    QTest::newRow("NUL ends the text")
        << QByteArray("Ok\r\nab\0cd", 10) << true << QByteArray("ab");
    // The comparison minds case, so this counts as a refusal.
    QTest::newRow("OK") << QByteArray("OK\r\nx") << false << QByteArray();
    QTest::newRow("Ok with a blank") << QByteArray("Ok \r\nx") << false << QByteArray();
    // A lone LF does not end the status line, so the first line here is not "Ok".
    QTest::newRow("LF-only status line") << QByteArray("Ok\nx") << false << QByteArray();
    QTest::newRow("refusal") << QByteArray("Script inexistente") << false << QByteArray();
}

// One script goes through the whole download. A refused script costs only its own file and gauge
// step: the later stages still run and the final status is the same.
void TestDownload::scriptTransfer() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, written);
    QFETCH(QByteArray, content);
    MirrorFixture f;
    f.server.enqueue(Reply::ok("Ok\r\nsala"));
    f.server.enqueue(Reply::ok(reply));
    f.server.enqueue(Reply::ok("Ok"));              // no objects
    f.server.enqueue(Reply::ok("Sem definições"));  // definitions refused
    f.server.enqueue(Reply::ok("Ok"));              // no media
    f.mirror.download();
    QCOMPARE(f.exists("sala.scp"), written);
    QCOMPARE(f.read("sala.scp"), content);
    QCOMPARE(f.form.gaugeSteps, written ? 1 : 0);
    QCOMPARE(f.form.status, QStringLiteral("Download completo."));
    // Request 0 is the script list, so request 1 is the script itself.
    QCOMPARE(requestTarget(f.server.requests().at(1).bytes),
             kRoot + "velGtScp.php" + kKeys + "&Scp=sala");
}

// Follows a whole run through its stages: script list, object list, each object in list order,
// definitions, media list.
void TestDownload::listsAndStages() {
    MirrorFixture f;
    f.server.enqueue(Reply::ok("Ok"));  // a one-line list: no script requested
    // The CR LF after the last name must not produce an empty third name; that would add a request
    // and break the count of six below.
    f.server.enqueue(Reply::ok("Ok\r\nporta\r\nchave\r\n"));
    f.server.enqueue(Reply::ok("Ok\r\nobjeto porta"));
    f.server.enqueue(Reply::ok("Ok\r\nobjeto chave"));
    f.server.enqueue(Reply::ok("Ok\r\n[defs]"));
    f.server.enqueue(Reply::ok("Ok"));
    f.mirror.download();
    const QList<ScriptedServer::Request> requests = f.server.requests();
    QCOMPARE(requests.size(), 6);
    const QList<QByteArray> targets = {kRoot + "velLsScp.php" + kKeys,
                                       kRoot + "velLsObj.php" + kKeys,
                                       kRoot + "velGtObj.php" + kKeys + "&Obj=porta",
                                       kRoot + "velGtObj.php" + kKeys + "&Obj=chave",
                                       kRoot + "velGtDef.php" + kKeys,
                                       kRoot + "velLsArq.php" + kKeys};
    for (int i = 0; i < targets.size(); ++i) {
        QCOMPARE(requestTarget(requests.at(i).bytes), targets.at(i));
    }
    QCOMPARE(f.read("porta.obj"), QByteArray("objeto porta"));
    QCOMPARE(f.read("chave.obj"), QByteArray("objeto chave"));
    // Checks that each stage message was painted at some point, not in which order.
    for (const char* status :
         {"Baixando os scripts...", "Baixando os objetos...", "Baixando as definições...",
          "Baixando os arquivos...", "Download completo."}) {
        QVERIFY2(f.form.paintedMessages.contains(QString::fromUtf8(status)), status);
    }
    // Two objects and the definitions make three steps; fetching a list adds none.
    QCOMPARE(f.form.gaugeSteps, 3);
    QVERIFY(!f.form.gaugeVisible);
    QCOMPARE(f.form.lamp(), Lamp::Maroon);
}

// Only the "Ok" line is cut off; the CR LF that ends the definitions stays in the file.
void TestDownload::definitionsTakeLocalName() {
    MirrorFixture f;
    f.server.enqueue(Reply::ok("Ok"));
    f.server.enqueue(Reply::ok("Ok"));
    f.server.enqueue(Reply::ok("Ok\r\nnome=Castelo\r\n"));
    f.server.enqueue(Reply::ok("Ok"));
    f.mirror.download();
    QCOMPARE(f.read("Jogo.ini"), QByteArray("nome=Castelo\r\n"));
}

// Names that could lead out of the folder are skipped before a request is made for them, and the
// rest of the list still goes through.
void TestDownload::unsafeNamesMakeNoRequest() {
    MirrorFixture f;
    // Parent folder, backslash and colon are each refused, leaving "boa" as the one script asked
    // for.
    f.server.enqueue(Reply::ok("Ok\r\n../fora\r\na\\b\r\nc:d\r\nboa"));
    f.server.enqueue(Reply::ok("Ok\r\nbom"));
    f.server.enqueue(Reply::ok("Ok"));
    f.server.enqueue(Reply::ok("Sem definições"));
    // Here the extension counts too: the .exe and .txt names are skipped. FOTO.PNG passes, so the
    // extension is compared without case.
    f.server.enqueue(
        Reply::ok("Ok\r\njogo.exe\r\n../x.png\r\nsub/y.png\r\nz:z.png\r\nleia.txt\r\nFOTO.PNG"));
    f.server.enqueue(Reply::raw(media("png")));
    f.mirror.download();
    const QList<ScriptedServer::Request> requests = f.server.requests();
    // Three lists, the definitions, one script and one picture make six.
    QCOMPARE(requests.size(), 6);
    QCOMPARE(requestTarget(requests.at(1).bytes), kRoot + "velGtScp.php" + kKeys + "&Scp=boa");
    QCOMPARE(requestTarget(requests.at(5).bytes), kRoot + "cast-FOTO.PNG");
    QCOMPARE(f.read("boa.scp"), QByteArray("bom"));
    QCOMPARE(f.read("FOTO.PNG"), QByteArray("png"));
    QVERIFY(!QFile::exists(f.state.AppDir + "fora.scp"));
    // QDir::Name sorts with case, so the capitals F and J come before b.
    QCOMPARE(QDir(f.advDir()).entryList(QDir::Files, QDir::Name),
             (QStringList{"FOTO.PNG", "Jogo.ini", "boa.scp"}));
}

// A media file the server refuses is passed over, and the next one is still fetched.
void TestDownload::mediaFiles() {
    MirrorFixture f;
    enqueueNoTexts(f.server);
    f.server.enqueue(Reply::ok("Ok\r\na.png\r\nfalta.ogg\r\nb.ogg"));
    // The length of 14 keeps the two NULs and the text after them. Unlike a script, a media file
    // must not end at a NUL.
    const QByteArray picture("\x89PNG\r\n\x1A\n\0\0data", 14);
    f.server.enqueue(Reply::raw(media(picture)));
    f.server.enqueue(Reply::raw("HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnao"));
    f.server.enqueue(Reply::raw(media("OggS", "audio/ogg")));
    int rounds = 0;
    f.form.onProcessEvents = [&] { ++rounds; };
    f.mirror.download();
    QCOMPARE(f.read("a.png"), picture);
    QVERIFY(!f.exists("falta.ogg"));
    QCOMPARE(f.read("b.ogg"), QByteArray("OggS"));
    // The 404 moves the gauge by nothing, though its round of events still counts.
    QCOMPARE(f.form.gaugeSteps, 2);
    // Once before the file list and once before each media file.
    QCOMPARE(rounds, 4);
    QCOMPARE(f.http.readTimeout(), 5000);
    QCOMPARE(f.http.connectTimeout(), 5000);
    // Requests 0 to 3 are the two empty lists, the definitions and the media list, so 4 is the
    // first media file.
    const QByteArray mediaRequest = f.server.requests().at(4).bytes;
    QVERIFY(mediaRequest.startsWith("GET /velmora/zanpo/cast-a.png HTTP/1.1\r\n"));
    QVERIFY(!mediaRequest.contains("Authorization"));
    QCOMPARE(f.form.status, QStringLiteral("Download completo."));
}

// A transfer cut short must leave the earlier file untouched, and the download goes on to its
// normal end.
void TestDownload::failedMediaKeepsOldFile() {
    MirrorFixture f;
    const QByteArray old("old picture bytes");
    f.put("a.png", old);
    enqueueNoTexts(f.server);
    f.server.enqueue(Reply::ok("Ok\r\na.png"));
    // The connection closes well before the announced length.
    f.server.enqueue(
        Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\npartial").closing());
    f.mirror.download();
    QCOMPARE(f.read("a.png"), old);
    // Hidden files are listed as well, so a partial file left behind under a dotted name would
    // fail this.
    QCOMPARE(QDir(f.advDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{"Jogo.ini", "a.png"}));
    QCOMPARE(f.form.gaugeSteps, 0);
    QCOMPARE(f.form.status, QStringLiteral("Download completo."));
}

// A reply that fails costs one file, but a write that fails ends the run: the exception leaves
// `download()` and "porta" is not asked for.
void TestDownload::failedWriteEndsDownload() {
    MirrorFixture f;
    QVERIFY(QDir(f.advDir()).mkdir("sala.scp"));  // a folder where the file should go
    f.put("porta.scp", "old");
    f.server.enqueue(Reply::ok("Ok\r\nsala\r\nporta"));
    f.server.enqueue(Reply::ok("Ok\r\nnew"));
    QVERIFY_THROWS_EXCEPTION(Failure, f.mirror.download());
    QCOMPARE(f.read("porta.scp"), QByteArray("old"));
    QCOMPARE(f.server.requests().size(), 2);
    // The form stays as it was at the moment of the failure: stage message, visible gauge, lime
    // lamp. The closing steps of a full run do not happen.
    QCOMPARE(f.form.status, QStringLiteral("Baixando os scripts..."));
    QVERIFY(f.form.gaugeVisible);
    QCOMPARE(f.form.lamp(), Lamp::Lime);
}

// The maximum is the total plus one, with a negative total taken as zero: 7 gives 8, and -3 gives
// 1, not -2.
void TestDownload::gaugeRange_data() {
    QTest::addColumn<int>("serverTotal");
    QTest::addColumn<int>("maximum");
    QTest::newRow("counted") << 7 << 8;
    QTest::newRow("nothing counted") << 0 << 1;
    QTest::newRow("negative never empties the range") << -3 << 1;
}

void TestDownload::gaugeRange() {
    QFETCH(int, serverTotal);
    QFETCH(int, maximum);
    MirrorFixture f;
    // Must be set before the download starts, since the gauge range is derived from it during the
    // run.
    f.state.ServerTotal = serverTotal;
    enqueueNoTexts(f.server);
    f.server.enqueue(Reply::ok("Ok"));
    f.mirror.download();
    QCOMPARE(f.form.gaugeMin, 0);
    QCOMPARE(f.form.gaugeMax, maximum);
}

QTEST_GUILESS_MAIN(TestDownload)
#include "tst_download.moc"
