// The download against a scripted service.
#include <QDir>
#include <QFile>
#include <QtTest>
#include <algorithm>
#include <optional>

#include "common/Win1252.h"
#include "core/Failure.h"
#include "support/AdventureFolders.h"
#include "support/HeldFile.h"
#include "support/MirrorFixture.h"
#include "support/PlatformTraits.h"
#include "support/RequestBytes.h"

using Reply = ScriptedServer::Reply;

namespace {
const QByteArray kRoot = "/velmora/zanpo/";
const QByteArray kKeys = "?Login=ana&Senha=pw&Pfx=cast";

// Scripts and objects empty, definitions refused: only the media stage does anything.
void enqueueNoTexts(ScriptedServer& server) {
    // The replies follow the order of the stages, so a test that calls this must queue the file
    // list next, then one reply for each file it expects to be requested.
    server.enqueue(Reply::ok("Ok"));
    server.enqueue(Reply::ok("Ok"));
    server.enqueue(Reply::ok("Sem definições"));
}

QByteArray media(const QByteArray& bytes, const QByteArray& type = "image/png") {
    return "HTTP/1.1 200 OK\r\nContent-Type: " + type +
           "\r\nContent-Length: " + QByteArray::number(bytes.size()) + "\r\n\r\n" + bytes;
}

// Every entry of the folder, hidden ones too, in code-point order.
QStringList entriesIn(const QString& dir) {
    // Hidden is asked for because a leftover partial file starts with a dot and would otherwise
    // escape the comparison.
    QStringList names =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end());
    return names;
}

QStringList sorted(QStringList names) {
    std::sort(names.begin(), names.end());
    return names;
}

// The stages driven by a list. The definitions are fetched without one, so they have no value
// here.
enum class Stage { Scripts, Objects, Media };

// A download where only `stage` lists anything: `names`, each answered in turn by `replies`
// (a transfer reply for text, a whole HTTP reply for media). The definitions are refused.
void enqueueOneStage(ScriptedServer& server, Stage stage, const QList<QByteArray>& names,
                     const QList<QByteArray>& replies) {
    // An empty name becomes an empty line: an empty name followed by boa gives Ok, a blank line,
    // then boa.
    const QByteArray list = "Ok\r\n" + names.join("\r\n");
    server.enqueue(Reply::ok(stage == Stage::Scripts ? list : "Ok"));
    // The download fetches what a list names before it asks for the next list, so these replies
    // must stand right behind their own list. Queued later, they would answer the wrong requests.
    if (stage == Stage::Scripts) {
        for (const QByteArray& reply : replies) {
            server.enqueue(Reply::ok(reply));
        }
    }
    server.enqueue(Reply::ok(stage == Stage::Objects ? list : "Ok"));
    if (stage == Stage::Objects) {
        for (const QByteArray& reply : replies) {
            server.enqueue(Reply::ok(reply));
        }
    }
    server.enqueue(Reply::ok("Sem definições"));
    server.enqueue(Reply::ok(stage == Stage::Media ? list : "Ok"));
    if (stage == Stage::Media) {
        for (const QByteArray& reply : replies) {
            // Media replies already carry their status line and headers, so they are sent raw.
            server.enqueue(Reply::raw(reply));
        }
    }
}
}  // namespace
// The macro lets the enum be a test column. It specialises a Qt template, so it must stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Stage)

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
    void hiddenOrControlNamesSkipped_data();
    void hiddenOrControlNamesSkipped();
    void longNames_data();
    void longNames();
    void replacesFileOfOtherCase_data();
    void replacesFileOfOtherCase();
    void stalePartialsRemoved_data();
    void stalePartialsRemoved();
};

// Both selections are missing at first, and the message about the server shows that this one is
// checked before the folder. Once the prefix is set, the missing local name is reported. Both
// calls must return before they light a lamp or open a connection.
void TestDownload::selectionChecks() {
    MirrorFixture f;
    f.state.serverPrefix.reset();
    f.state.localName = "";
    f.session.download();
    QCOMPARE(f.form.status, QStringLiteral("Não selecionou um adventure no servidor Trevanda!!!"));
    f.state.serverPrefix = "cast";
    f.session.download();
    QCOMPARE(f.form.status, QStringLiteral("Não selecionou um adventure na pasta Velmora!!!"));
    QVERIFY(f.form.lamps.isEmpty());
    QCOMPARE(f.server.connectionCount(), 0);
}

void TestDownload::scriptTransfer_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("content") << QByteArray("Ok\r\nlinha 1\r\nlinha 2") << true
                             << QByteArray("linha 1\r\nlinha 2");
    // A bare Ok is a success with no text: the file is still made, empty. The written column tells
    // this apart from a refusal.
    QTest::newRow("Ok alone: empty file") << QByteArray("Ok") << true << QByteArray();
    QTest::newRow("Ok CR LF alone: empty file") << QByteArray("Ok\r\n") << true << QByteArray();
    QTest::newRow("LF-only content stays")
        << QByteArray("Ok\r\na\nb\n") << true << QByteArray("a\nb\n");
    QTest::newRow("bytes above 127 kept")
        << QByteArray("Ok\r\n\xE7\x80\xFF") << true << QByteArray("\xE7\x80\xFF");
    // The length is given because a QByteArray built from the literal alone would stop at the NUL,
    // and the bytes after it would not be sent.
    QTest::newRow("NUL ends the text")
        << QByteArray("Ok\r\nab\0cd", 10) << true << QByteArray("ab");
    // The status line must be exactly Ok, in this case, and end in CR LF when text follows. This
    // row and the two after it each miss that by one detail, so nothing may be written.
    QTest::newRow("OK") << QByteArray("OK\r\nx") << false << QByteArray();
    QTest::newRow("Ok with a blank") << QByteArray("Ok \r\nx") << false << QByteArray();
    QTest::newRow("LF-only status line") << QByteArray("Ok\nx") << false << QByteArray();
    QTest::newRow("refusal") << QByteArray("Script inexistente") << false << QByteArray();
}

void TestDownload::scriptTransfer() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, written);
    QFETCH(QByteArray, content);
    MirrorFixture f;
    // One script to fetch, then stages that are empty or refused: request 1 is the transfer, and
    // the folder's new content depends on the tested reply alone.
    f.server.enqueue(Reply::ok("Ok\r\nsala"));
    f.server.enqueue(Reply::ok(reply));
    f.server.enqueue(Reply::ok("Ok"));              // no objects
    f.server.enqueue(Reply::ok("Sem definições"));  // definitions refused
    f.server.enqueue(Reply::ok("Ok"));              // no media
    f.session.download();
    QCOMPARE(f.exists("sala.scp"), written);
    QCOMPARE(f.read("sala.scp"), content);
    // The gauge moves for a script that was written. A refused one leaves it still, yet the
    // download goes on to its end.
    QCOMPARE(f.form.gaugeSteps, written ? 1 : 0);
    QCOMPARE(f.form.status, QStringLiteral("Download completo."));
    QCOMPARE(requestTarget(f.server.requests().at(1).bytes),
             kRoot + "velGtScp.php" + kKeys + "&Scp=sala");
}

void TestDownload::listsAndStages() {
    MirrorFixture f;
    f.server.enqueue(Reply::ok("Ok"));  // a one-line list: no script requested
    // The CR LF after the last name makes no third, empty name: two transfers follow, not three.
    f.server.enqueue(Reply::ok("Ok\r\nporta\r\nchave\r\n"));
    f.server.enqueue(Reply::ok("Ok\r\nobjeto porta"));
    f.server.enqueue(Reply::ok("Ok\r\nobjeto chave"));
    f.server.enqueue(Reply::ok("Ok\r\n[defs]"));
    f.server.enqueue(Reply::ok("Ok"));
    f.session.download();
    const QList<ScriptedServer::Request> requests = f.server.requests();
    QCOMPARE(requests.size(), 6);
    // The order is part of the check: the two objects are fetched between their own list and the
    // definitions, in the order listed.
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
    for (const char* status :
         {"Baixando os scripts...", "Baixando os objetos...", "Baixando as definições...",
          "Baixando os arquivos...", "Download completo."}) {
        // The status holds just the latest message, so the earlier ones are looked up among those
        // painted while the download ran.
        QVERIFY2(f.form.paintedMessages.contains(QString::fromUtf8(status)), status);
    }
    // Two objects and the definitions make three steps; asking for the lists adds none.
    QCOMPARE(f.form.gaugeSteps, 3);
    QVERIFY(!f.form.gaugeVisible);
    // Maroon is the lamp after a finished download. One that ends in a write failure leaves it
    // Lime, as failedWriteEndsDownload checks.
    QCOMPARE(f.form.lamp(), Lamp::Maroon);
}

void TestDownload::definitionsTakeLocalName() {
    MirrorFixture f;
    f.server.enqueue(Reply::ok("Ok"));
    f.server.enqueue(Reply::ok("Ok"));
    f.server.enqueue(Reply::ok("Ok\r\nnome=Castelo\r\n"));
    f.server.enqueue(Reply::ok("Ok"));
    f.session.download();
    // The file is named after the local adventure, Jogo, not after the server prefix cast. It
    // holds what follows the Ok line, with the final CR LF kept.
    QCOMPARE(f.read("Jogo.ini"), QByteArray("nome=Castelo\r\n"));
}

void TestDownload::unsafeNamesMakeNoRequest() {
    MirrorFixture f;
    // A parent path, a backslash and a colon could each name a place other than the folder itself.
    // Those three names are passed over without a request, so the single transfer reply goes to
    // boa.
    f.server.enqueue(Reply::ok("Ok\r\n../fora\r\na\\b\r\nc:d\r\nboa"));
    f.server.enqueue(Reply::ok("Ok\r\nbom"));
    f.server.enqueue(Reply::ok("Ok"));
    f.server.enqueue(Reply::ok("Sem definições"));
    // Names with a path or a colon are dropped here too, and so are jogo.exe and leia.txt for
    // their extensions. The extension is matched without regard to case, so FOTO.PNG is the one
    // file requested.
    f.server.enqueue(
        Reply::ok("Ok\r\njogo.exe\r\n../x.png\r\nsub/y.png\r\nz:z.png\r\nleia.txt\r\nFOTO.PNG"));
    f.server.enqueue(Reply::raw(media("png")));
    f.session.download();
    const QList<ScriptedServer::Request> requests = f.server.requests();
    // Three lists, the definitions, boa and FOTO.PNG.
    QCOMPARE(requests.size(), 6);
    QCOMPARE(requestTarget(requests.at(1).bytes), kRoot + "velGtScp.php" + kKeys + "&Scp=boa");
    QCOMPARE(requestTarget(requests.at(5).bytes), kRoot + "cast-FOTO.PNG");
    QCOMPARE(f.read("boa.scp"), QByteArray("bom"));
    QCOMPARE(f.read("FOTO.PNG"), QByteArray("png"));
    QVERIFY(!QFile::exists(f.state.AppDir + "fora.scp"));
    // QDir::Name sorts capitals before small letters, so boa.scp comes last. Jogo.ini is here
    // although the definitions were refused: it was in the folder before the download.
    QCOMPARE(QDir(f.advDir()).entryList(QDir::Files, QDir::Name),
             (QStringList{"FOTO.PNG", "Jogo.ini", "boa.scp"}));
}

void TestDownload::mediaFiles() {
    MirrorFixture f;
    enqueueNoTexts(f.server);
    f.server.enqueue(Reply::ok("Ok\r\na.png\r\nfalta.ogg\r\nb.ogg"));
    // The length keeps the two NULs and what follows them. Media are stored byte for byte, unlike
    // a script, whose text ends at the first NUL.
    const QByteArray picture("\x89PNG\r\n\x1A\n\0\0data", 14);
    f.server.enqueue(Reply::raw(media(picture)));
    // A missing file leaves no file and adds no gauge step, and b.ogg after it still comes: two
    // steps for three names.
    f.server.enqueue(Reply::raw("HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnao"));
    f.server.enqueue(Reply::raw(media("OggS", "audio/ogg")));
    int rounds = 0;
    f.form.onProcessEvents = [&] { ++rounds; };
    f.session.download();
    QCOMPARE(f.read("a.png"), picture);
    QVERIFY(!f.exists("falta.ogg"));
    QCOMPARE(f.read("b.ogg"), QByteArray("OggS"));
    QCOMPARE(f.form.gaugeSteps, 2);
    // Once before the file list and once before each media file.
    QCOMPARE(rounds, 4);
    QCOMPARE(f.http.readTimeout(), 5000);
    QCOMPARE(f.http.connectTimeout(), 5000);
    // Requests 0 to 3 are the two empty lists, the refused definitions and the file list, so 4 is
    // the first picture.
    const QByteArray mediaRequest = f.server.requests().at(4).bytes;
    QVERIFY(mediaRequest.startsWith("GET /velmora/zanpo/cast-a.png HTTP/1.1\r\n"));
    QVERIFY(!mediaRequest.contains("Authorization"));
    QCOMPARE(f.form.status, QStringLiteral("Download completo."));
}

void TestDownload::failedMediaKeepsOldFile() {
    MirrorFixture f;
    const QByteArray old("old picture bytes");
    // The earlier copy must outlive the failed transfer, so the new bytes may not go straight into
    // a.png as they arrive.
    f.put("a.png", old);
    enqueueNoTexts(f.server);
    f.server.enqueue(Reply::ok("Ok\r\na.png"));
    // The connection closes well before the announced length.
    f.server.enqueue(
        Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\npartial").closing());
    f.session.download();
    QCOMPARE(f.read("a.png"), old);
    // QDir::Hidden makes a partial file left behind show up: the 7 bytes that did arrive must
    // leave no trace.
    QCOMPARE(QDir(f.advDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{"Jogo.ini", "a.png"}));
    QCOMPARE(f.form.gaugeSteps, 0);
    // A picture cut short is skipped, and the download still ends as complete.
    QCOMPARE(f.form.status, QStringLiteral("Download completo."));
}

void TestDownload::failedWriteEndsDownload() {
    MirrorFixture f;
    QVERIFY(QDir(f.advDir()).mkdir("sala.scp"));  // a folder where the file should go
    f.put("porta.scp", "old");
    f.server.enqueue(Reply::ok("Ok\r\nsala\r\nporta"));
    f.server.enqueue(Reply::ok("Ok\r\nnew"));
    // A failed write is thrown, unlike a refused script or a picture cut short, which are skipped.
    QVERIFY_THROWS_EXCEPTION(Failure, f.session.download());
    QCOMPARE(f.read("porta.scp"), QByteArray("old"));
    // The list and sala: porta is not requested after the failure, so its old text stays.
    QCOMPARE(f.server.requests().size(), 2);
    // The form is left as it stood when the write failed: the stage's message, a visible gauge and
    // the lamp still Lime. A caller that catches the Failure finds it in this state.
    QCOMPARE(f.form.status, QStringLiteral("Baixando os scripts..."));
    QVERIFY(f.form.gaugeVisible);
    QCOMPARE(f.form.lamp(), Lamp::Lime);
}

void TestDownload::gaugeRange_data() {
    QTest::addColumn<int>("serverTotal");
    QTest::addColumn<int>("maximum");
    // The maximum is the total plus one, with a negative total taken as 0: 7 gives 8, 0 gives 1,
    // and -3 gives 1 where the plain sum would be -2, below the minimum.
    QTest::newRow("counted") << 7 << 8;
    QTest::newRow("nothing counted") << 0 << 1;
    QTest::newRow("negative never empties the range") << -3 << 1;
}

void TestDownload::gaugeRange() {
    QFETCH(int, serverTotal);
    QFETCH(int, maximum);
    MirrorFixture f;
    f.state.ServerTotal = serverTotal;
    enqueueNoTexts(f.server);
    f.server.enqueue(Reply::ok("Ok"));
    f.session.download();
    QCOMPARE(f.form.gaugeMin, 0);
    QCOMPARE(f.form.gaugeMax, maximum);
}

void TestDownload::hiddenOrControlNamesSkipped_data() {
    QTest::addColumn<Stage>("stage");
    QTest::addColumn<QByteArray>("listed");  // as the service lists it, Windows-1252
    QTest::addColumn<bool>("written");
    // One table serves scripts and media. Control characters and a leading dot rule a name out;
    // blanks and accents do not, wherever the blank stands.
    const struct {
        const char* row;
        QByteArray name;
        bool written;
    } names[] = {
        {"terminal escape", "\x1b]0;sala\x07", false},
        {"clear-screen escape", "\x1b[2Jsala", false},
        {"tab inside", "sa\tla", false},
        {"DEL", "sala\x7f", false},
        {"C1 control", "sala\x81", false},
        {"leading blank", " sala", true},
        {"leading no-break space", "\xa0sala", true},
        {"leading dot", ".sala", false},
        {"blank inside", "a sala", true},
        {"trailing blank", "sala ", true},
        {"accented", "s\xe3o jo\xe3o", true},
    };
    for (const auto& name : names) {
        QTest::addRow("script, %s", name.row) << Stage::Scripts << name.name << name.written;
        // The extension comes after the name, so a trailing blank is no longer at the end here: it
        // stands between sala and .png.
        QTest::addRow("media, %s", name.row)
            << Stage::Media << QByteArray(name.name + ".png") << name.written;
    }
    // For media the same name would become .png, which is the leading-dot case again.
    QTest::newRow("script with an empty name") << Stage::Scripts << QByteArray() << false;
}

// A skipped name makes no request and writes nothing; the good name after it still comes.
void TestDownload::hiddenOrControlNamesSkipped() {
    QFETCH(Stage, stage);
    QFETCH(QByteArray, listed);
    QFETCH(bool, written);
    MirrorFixture f;
    // This local hides the media() helper, so the helper is called as ::media below.
    const bool media = stage == Stage::Media;
    const QByteArray good = media ? "boa.png" : "boa";
    QList<QByteArray> replies;
    // A reply is queued for the tested name just when a request for it is expected. If a name that
    // should be skipped were requested, it would use up the reply meant for the good one, and the
    // checks below would fail.
    if (written) {
        replies << (media ? ::media("listado") : QByteArray("Ok\r\nlistado"));
    }
    replies << (media ? ::media("bom") : QByteArray("Ok\r\nbom"));
    enqueueOneStage(f.server, stage, {listed, good}, replies);
    f.session.download();

    QCOMPARE(f.form.status, QStringLiteral("Download completo."));
    // Four requests are made whatever is listed: the three lists and the definitions. The good
    // name adds one, so a skipped name gives 5 in all and an accepted one 6.
    QCOMPARE(f.server.requests().size(), 4 + replies.size());
    const QString extension = media ? QString() : QStringLiteral(".scp");
    QStringList expected = {"Jogo.ini", QString::fromLatin1(good) + extension};
    if (written) {
        // The listed bytes are Windows-1252 and the file takes the decoded name: byte E3 becomes
        // ã.
        expected << fromWin1252(listed) + extension;
        QCOMPARE(f.read(fromWin1252(listed) + extension), QByteArray("listado"));
    }
    // entriesIn sees hidden entries, so a .sala.scp written by mistake would fail here.
    QCOMPARE(entriesIn(f.advDir()), sorted(expected));
    QCOMPARE(f.read(QString::fromLatin1(good) + extension), QByteArray("bom"));
}

void TestDownload::longNames_data() {
    QTest::addColumn<Stage>("stage");
    QTest::addColumn<int>("length");  // of the file name, in bytes
    QTest::addColumn<bool>("written");
    // 255 bytes is the longest name that common file systems take. That length would fail if the
    // file were first written under its own name with a suffix added, which would pass the limit.
    for (int length : {242, 248, 255}) {
        QTest::addRow("script, %d bytes", length) << Stage::Scripts << length << true;
        QTest::addRow("media, %d bytes", length) << Stage::Media << length << true;
    }
    // Longer than the folder takes: that one file is skipped and the next still comes.
    QTest::newRow("media, 256 bytes") << Stage::Media << 256 << false;
}

void TestDownload::longNames() {
    QFETCH(Stage, stage);
    QFETCH(int, length);
    QFETCH(bool, written);
    MirrorFixture f;
    const bool media = stage == Stage::Media;
    // Both extensions take four bytes and the stem's letters one each: for 255 the stem has 251
    // bytes.
    const QByteArray stem(length - 4, media ? 'm' : 's');
    const QByteArray listed = media ? stem + ".png" : stem;
    const QString file = QString::fromLatin1(stem) + (media ? ".png" : ".scp");
    const QByteArray next = media ? "z.png" : "z";
    const QString nextFile = media ? "z.png" : "z.scp";
    if (media) {
        // Both replies are queued even for the 256-byte name, because it is requested like the
        // others and its answer used up. Were it passed over without a request, z.png would hold
        // longo.
        enqueueOneStage(f.server, stage, {listed, next}, {::media("longo"), ::media("curto")});
    } else {
        enqueueOneStage(f.server, stage, {listed, next}, {"Ok\r\nlongo", "Ok\r\ncurto"});
    }
    f.session.download();

    QCOMPARE(f.form.status, QStringLiteral("Download completo."));
    QCOMPARE(f.form.gaugeSteps, written ? 2 : 1);
    QCOMPARE(f.read(nextFile), QByteArray("curto"));
    QStringList expected = {"Jogo.ini", nextFile};
    if (written) {
        expected << file;
        QCOMPARE(f.read(file), QByteArray("longo"));
    }
    QCOMPARE(entriesIn(f.advDir()), sorted(expected));
}

void TestDownload::replacesFileOfOtherCase_data() {
    QTest::addColumn<Stage>("stage");
    QTest::addColumn<QStringList>("existing");  // in the folder before, each "antigo " + name
    QTest::addColumn<QStringList>("listed");    // by the service, each answered "novo " + name
    QTest::addColumn<QString>("target");        // the file that holds the last one listed
    // The name on disk wins over the listed one: the new text goes into ABERTURA.SCP, and no
    // abertura.scp appears beside it.
    QTest::newRow("script made on Windows")
        << Stage::Scripts << QStringList{"ABERTURA.SCP"} << QStringList{"abertura"}
        << QStringLiteral("ABERTURA.SCP");
    QTest::newRow("script listed in capitals")
        << Stage::Scripts << QStringList{"abertura.scp"} << QStringList{"ABERTURA"}
        << QStringLiteral("abertura.scp");
    QTest::newRow("same case") << Stage::Scripts << QStringList{"sala.scp"} << QStringList{"sala"}
                               << QStringLiteral("sala.scp");
    QTest::newRow("new script") << Stage::Scripts << QStringList{"porta.scp"} << QStringList{"Sala"}
                                << QStringLiteral("Sala.scp");
    // Case is ignored beyond ASCII too: Ã and ã must match.
    QTest::newRow("accented name in other case") << Stage::Scripts << QStringList{"SÃO.SCP"}
                                                 << QStringList{"são"} << QStringLiteral("SÃO.SCP");
    QTest::newRow("object") << Stage::Objects << QStringList{"OBJ1.OBJ"} << QStringList{"obj1"}
                            << QStringLiteral("OBJ1.OBJ");
    QTest::newRow("picture") << Stage::Media << QStringList{"FOTO.PNG"} << QStringList{"foto.png"}
                             << QStringLiteral("FOTO.PNG");
    QTest::newRow("sound") << Stage::Media << QStringList{"Passos.Wav"} << QStringList{"PASSOS.WAV"}
                           << QStringLiteral("Passos.Wav");
    // Two files made on Linux: the one every listing takes is replaced, the other kept.
    QTest::newRow("two already: the first in code-point order")
        << Stage::Scripts << QStringList{"abertura.scp", "ABERTURA.SCP", "Abertura.scp"}
        << QStringList{"abertura"} << QStringLiteral("ABERTURA.SCP");
    // The first transfer makes sala.scp, and SALA then finds it there. One file stays, under the
    // first name and with the second text, "novo SALA".
    QTest::newRow("listed twice in other case: one file")
        << Stage::Scripts << QStringList{} << QStringList{"sala", "SALA"}
        << QStringLiteral("sala.scp");
    QTest::newRow("media listed twice in other case: one file")
        << Stage::Media << QStringList{} << QStringList{"Foto.png", "FOTO.PNG"}
        << QStringLiteral("Foto.png");
}

void TestDownload::replacesFileOfOtherCase() {
    QFETCH(Stage, stage);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, listed);
    QFETCH(QString, target);
    // In a folder that ignores case, abertura.scp and ABERTURA.SCP would overwrite one another, so
    // the row could not set up its starting files.
    if (!folderCanHold(existing)) {
        QSKIP("names differing in case only are one file here");
    }
    MirrorFixture f;
    for (const QString& name : existing) {
        // The old text names its file, so the check at the end can tell which one was replaced.
        f.put(name, "antigo " + name.toUtf8());
    }
    QList<QByteArray> names;
    QList<QByteArray> replies;
    for (const QString& name : listed) {
        // Names go out in Windows-1252, as the service lists them, while the content is UTF-8 and
        // is compared byte for byte.
        names << toWin1252(name);
        const QByteArray content = "novo " + name.toUtf8();
        replies << (stage == Stage::Media ? media(content) : "Ok\r\n" + content);
    }
    enqueueOneStage(f.server, stage, names, replies);
    f.session.download();

    QCOMPARE(f.form.status, QStringLiteral("Download completo."));
    QCOMPARE(f.read(target), "novo " + listed.last().toUtf8());
    QStringList expected = existing;
    // The target is added when no existing file took the text, as in the row where porta.scp stays
    // and Sala.scp is new.
    if (!expected.contains(target)) {
        expected << target;
    }
    expected << QStringLiteral("Jogo.ini");
    QCOMPARE(entriesIn(f.advDir()), sorted(expected));
    // Files that differ from the target in case only keep their old text, as abertura.scp and
    // Abertura.scp do in the row with three files.
    for (const QString& name : existing) {
        if (name != target) {
            QCOMPARE(f.read(name), "antigo " + name.toUtf8());
        }
    }
}

namespace {
// What stands under the tested name before the download. Of these, a plain file that nobody holds
// is the one kind that may be removed.
enum class Entry { File, Locked, Link, Folder };
}
Q_DECLARE_METATYPE(Entry)

void TestDownload::stalePartialsRemoved_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<bool>("removed");
    // The pattern is .integrador-, sixteen small hex digits and .part. The locked, link and folder
    // rows fit it but are kept for what they are; the rows from the capital digits on do not fit
    // it.
    const QString stale = QStringLiteral(".integrador-0123456789abcdef.part");
    QTest::newRow("left by a killed run") << stale << Entry::File << true;
    QTest::newRow("being written by a running download") << stale << Entry::Locked << false;
    QTest::newRow("a symbolic link of that name") << stale << Entry::Link << false;
    QTest::newRow("a folder of that name") << stale << Entry::Folder << false;
    QTest::newRow("capital hex digits")
        << QStringLiteral(".integrador-0123456789ABCDEF.part") << Entry::File << false;
    QTest::newRow("one digit short")
        << QStringLiteral(".integrador-0123456789abcde.part") << Entry::File << false;
    QTest::newRow("not hidden") << QStringLiteral("integrador-0123456789abcdef.part") << Entry::File
                                << false;
    QTest::newRow("more after it") << stale + QStringLiteral("~") << Entry::File << false;
    QTest::newRow("another program's partial file")
        << QStringLiteral(".foto.png.part") << Entry::File << false;
}

void TestDownload::stalePartialsRemoved() {
    QFETCH(QString, name);
    QFETCH(Entry, entry);
    QFETCH(bool, removed);
    MirrorFixture f;
    // The link row points at this file. Its bytes are checked at the end, since work done through
    // the link would change them.
    f.put("alvo.bin", "alvo");
    const QString path = f.advDir() + name;
    // Declared outside the switch so that the hold lasts through the download; a local inside the
    // case would let go before it started.
    std::optional<HeldFile> held;
    switch (entry) {
        case Entry::File:
            f.put(name, QByteArray(4096, 'x'));
            break;
        case Entry::Locked:
            f.put(name, QByteArray(4096, 'x'));
            held.emplace(path);
            QVERIFY(held->held());
            break;
        case Entry::Link:
            if (!makesSymbolicLinks()) {
                QSKIP("no symbolic links here");
            }
            // The target is relative and is resolved from the link's own folder, so it means the
            // alvo.bin put there above.
            QVERIFY(QFile::link(QStringLiteral("alvo.bin"), path));
            break;
        case Entry::Folder:
            QVERIFY(QDir(f.advDir()).mkdir(name));
            break;
    }
    // No file is listed and the definitions are refused, so a change in the folder comes from the
    // clean-up alone.
    enqueueNoTexts(f.server);
    f.server.enqueue(Reply::ok("Ok"));
    f.session.download();
    held.reset();
    QCOMPARE(f.form.status, QStringLiteral("Download completo."));
    // exists() follows a link and returns false when its target is gone, so isSymLink() is asked
    // too and a link counts as present by itself.
    QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), !removed);
    QCOMPARE(f.read("alvo.bin"), QByteArray("alvo"));
    QStringList expected = {"Jogo.ini", "alvo.bin"};
    if (!removed) {
        expected << name;
    }
    QCOMPARE(entriesIn(f.advDir()), sorted(expected));
}

QTEST_GUILESS_MAIN(TestDownload)
#include "tst_download.moc"
