// The upload against a scripted service.
#include <QFile>
#include <QtTest>

#include "core/Failure.h"
#include "support/MirrorFixture.h"
#include "support/PlatformTraits.h"
#include "support/RequestBytes.h"

using Reply = ScriptedServer::Reply;

namespace {
const QByteArray kRoot = "/velmora/zanpo/";
const QByteArray kKeys = "?Login=ana&Senha=pw&Pfx=cast";
// A side's chosen name; empty: never chosen.
using Chosen = std::optional<QString>;

// The failure that ended the upload; empty when none did.
QString uploadFailure(MirrorFixture& f) {
    // Only a Failure is turned into text. Any other exception leaves this helper and ends the test
    // as unexpected.
    try {
        f.session.upload();
    } catch (const Failure& caught) {
        return caught.text();
    }
    return {};
}
}  // namespace

// addColumn and QFETCH carry the optional through Qt's meta-type system. The macro specialises a
// Qt template, so it has to stand outside the unnamed namespace and before the type is used as a
// column.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestUpload : public QObject {
    Q_OBJECT
  private slots:
    void selectionChecks_data();
    void selectionChecks();
    void scriptReply_data();
    void scriptReply();
    void refusalEndsOnlyItsStage();
    void scriptNames_data();
    void scriptNames();
    void textSentWithCrLf();
    void definitionsAlwaysSent();
    void definitionsRefusalShownLaterStagesRun();
    void mediaFiles();
    void fileEventsCarryTheirKind();
    void gaugeRangeFromLocalTotal();
    void missingDefinitionsEndsUpload();
    void failedRequestLeavesItsReasonShown();
    void namesOutsideWin1252NotSent();
    void caseTwinsSentOnce_data();
    void caseTwinsSentOnce();
};

// A missing prefix and an empty one give the same message, and so do the two forms of a missing
// local choice. In the row with neither chosen both checks would fail; the service message is
// expected, which fixes the order of the checks.
void TestUpload::selectionChecks_data() {
    QTest::addColumn<Chosen>("prefix");
    QTest::addColumn<Chosen>("local");
    QTest::addColumn<QString>("message");
    const QString service = QStringLiteral("Não selecionou um adventure no servidor Trevanda!!!");
    const QString folder = QStringLiteral("Não selecionou um adventure na pasta Velmora!!!");
    const Chosen never;
    QTest::newRow("no service adventure") << never << Chosen("Jogo") << service;
    QTest::newRow("empty prefix") << Chosen("") << Chosen("Jogo") << service;
    QTest::newRow("neither: service first") << never << never << service;
    QTest::newRow("no local adventure") << Chosen("cast") << never << folder;
    QTest::newRow("invalid local choice") << Chosen("cast") << Chosen("") << folder;
}

void TestUpload::selectionChecks() {
    QFETCH(Chosen, prefix);
    QFETCH(Chosen, local);
    QFETCH(QString, message);
    MirrorFixture f;
    f.state.serverPrefix = prefix;
    f.state.localName = local;
    f.session.upload();
    QCOMPARE(f.form.status, message);
    QVERIFY(f.form.lamps.isEmpty());
    QVERIFY(!f.form.gaugeVisible);
    QCOMPARE(f.server.connectionCount(), 0);
}

// A script is accepted when its reply, with the blanks around it trimmed, is exactly Ok. "  Ok \t"
// trims to Ok and passes; "Ok\r\nmore" keeps its inner line break and the text after it, so it is
// refused, as are another case and a full stop.
void TestUpload::scriptReply_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("Ok") << QByteArray("Ok") << true;
    QTest::newRow("Ok CR LF") << QByteArray("Ok\r\n") << true;
    QTest::newRow("blanks around") << QByteArray("  Ok \t") << true;
    QTest::newRow("lower case") << QByteArray("ok") << false;
    QTest::newRow("full stop") << QByteArray("Ok.") << false;
    QTest::newRow("more lines") << QByteArray("Ok\r\nmore") << false;
}

void TestUpload::scriptReply() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, accepted);
    MirrorFixture f;
    f.put("a.scp", "x");
    f.server.enqueue(Reply::ok(reply));
    f.server.enqueue(Reply::ok("Ok"));  // the definitions
    int rounds = 0;
    QStringList shown;
    f.form.onProcessEvents = [&] {
        ++rounds;
        shown << f.form.status;
    };
    f.session.upload();
    QCOMPARE(f.form.status, QStringLiteral("Upload completo."));
    // A refusal is painted in its trimmed form, while an accepted reply never reaches the status
    // line. The list of painted messages is searched because later stages have overwritten the
    // status by now.
    QCOMPARE(f.form.paintedMessages.contains(QString::fromLatin1(reply).trimmed()), !accepted);
    // Events run after an accepted script and after the definitions.
    QCOMPARE(rounds, accepted ? 2 : 1);
    // The definitions step the gauge in every row; the script adds a step only when accepted, so a
    // reply of "Ok." leaves 1 and "Ok" gives 2.
    QCOMPARE(f.form.gaugeSteps, accepted ? 2 : 1);
    QCOMPARE(f.server.requests().size(), 2);
}

// Two scripts, an object and the definitions would make four requests, but only three replies are
// queued and three requests expected: the refusal of the first script keeps the second from being
// sent, and the object stage still runs.
void TestUpload::refusalEndsOnlyItsStage() {
    MirrorFixture f;
    f.put("a.scp", "1");
    f.put("b.scp", "2");
    f.put("o.obj", "3");
    f.server.enqueue(Reply::ok("Script recusado"));
    f.server.enqueue(Reply::ok("Ok"));  // the object
    f.server.enqueue(Reply::ok("Ok"));  // the definitions
    // Starts false and is set only while the object stage's text is up, so a hook that never sees
    // that stage fails the test as well.
    bool hiddenBeforeObjects = false;
    f.form.onProcessEvents = [&] {
        if (f.form.status == QStringLiteral("Espelhando os objetos...")) {
            hiddenBeforeObjects = !f.form.gaugeVisible;
        }
    };
    f.session.upload();
    const QList<ScriptedServer::Request> requests = f.server.requests();
    QCOMPARE(requests.size(), 3);
    QVERIFY(
        requestTarget(requests.at(0).bytes).startsWith(kRoot + "velPtScp.php" + kKeys + "&Scp="));
    QVERIFY(
        requestTarget(requests.at(1).bytes).startsWith(kRoot + "velPtObj.php" + kKeys + "&Obj=o"));
    QCOMPARE(requestTarget(requests.at(2).bytes), kRoot + "velPtDef.php" + kKeys);
    QVERIFY(f.form.paintedMessages.contains("Script recusado"));
    QVERIFY(hiddenBeforeObjects);
    QVERIFY(!f.form.gaugeVisible);
    QCOMPARE(f.form.status, QStringLiteral("Upload completo."));
    QCOMPARE(f.form.lamp(), Lamp::Maroon);
}

// The key takes the name up to its first dot, not its last: abertura.final.scp gives abertura. The
// extension is matched whatever its case, the name keeps its own case, and accented letters are
// expected as single Windows-1252 bytes, E7 for ç and E3 for ã.
void TestUpload::scriptNames_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("two dots") << "abertura.final.scp" << QByteArray("&Scp=abertura");
    QTest::newRow("nothing before the dot") << ".scp" << QByteArray("&Scp=");
    QTest::newRow("upper case extension") << "SALA.SCP" << QByteArray("&Scp=SALA");
    QTest::newRow("accented name") << QStringLiteral("ação.scp") << QByteArray("&Scp=a\xE7\xE3o");
}

void TestUpload::scriptNames() {
    QFETCH(QString, file);
    QFETCH(QByteArray, key);
    MirrorFixture f;
    f.put(file, "x");
    f.server.enqueue(Reply::ok("Ok"));
    f.server.enqueue(Reply::ok("Ok"));
    f.session.upload();
    const QByteArray target = requestTarget(f.server.requests().at(0).bytes);
    // A hidden file (".scp") is no plain file and is not sent.
    if (file.startsWith('.')) {
        QCOMPARE(target, kRoot + "velPtDef.php" + kKeys);
        return;
    }
    QCOMPARE(target, kRoot + "velPtScp.php" + kKeys + key);
}

void TestUpload::textSentWithCrLf() {
    MirrorFixture f;
    // The length is given because the text holds a NUL, at which a plain literal would end. The 28
    // bytes mix lone LFs, a lone CR and a CR LF; each has to arrive as one CR LF, with the
    // existing pair not doubled. The text stops at the NUL, so "resto" isn't sent.
    f.put("a.scp", QByteArray("um\ndois\rtres\r\nquatro\n\xE7\0resto", 28));
    f.put("Jogo.ini", "def\n");
    f.server.enqueue(Reply::ok("Ok"));
    f.server.enqueue(Reply::ok("Ok"));
    f.session.upload();
    const QList<ScriptedServer::Request> requests = f.server.requests();
    QCOMPARE(multipartTextValue(requests.at(0).bytes),
             QByteArray("um\r\ndois\r\ntres\r\nquatro\r\n\xE7"));
    QCOMPARE(multipartTextValue(requests.at(1).bytes), QByteArray("def\r\n"));
    QVERIFY(requestBody(requests.at(0).bytes).contains("name=\"texto\"\r\n\r\n"));
    QVERIFY(requests.at(0).bytes.startsWith("POST "));
}

// Nothing is put in the folder: the fixture already provides a Jogo.ini, which
// missingDefinitionsEndsUpload has to remove. Being empty, it still takes one request, with an
// empty text.
void TestUpload::definitionsAlwaysSent() {
    MirrorFixture f;
    f.server.enqueue(Reply::ok("Ok"));
    f.session.upload();
    QCOMPARE(f.server.requests().size(), 1);
    QCOMPARE(requestTarget(f.server.requests().at(0).bytes), kRoot + "velPtDef.php" + kKeys);
    QCOMPARE(multipartTextValue(f.server.requests().at(0).bytes), QByteArray());
    QCOMPARE(f.form.status, QStringLiteral("Upload completo."));
}

void TestUpload::definitionsRefusalShownLaterStagesRun() {
    MirrorFixture f;
    f.put("m.png", "PNG");
    // The literal is split after \xF5 because the next letter, e, is a hexadecimal digit and would
    // be read as part of the escape. The blanks at both ends check that the refusal is shown
    // trimmed.
    f.server.enqueue(
        Reply::ok(" Defini\xE7\xF5"
                  "es recusadas \r\n"));
    f.server.enqueue(Reply::ok("Arquivo recebido"));
    bool gaugeShownAfterRefusal = false;
    f.form.onProcessEvents = [&] { gaugeShownAfterRefusal = f.form.gaugeVisible; };
    f.session.upload();
    QVERIFY(f.form.paintedMessages.contains(QStringLiteral("Definições recusadas")));
    QVERIFY(gaugeShownAfterRefusal);
    QCOMPARE(f.server.requests().size(), 2);
    // The one step is the picture's: refused definitions don't move the gauge.
    QCOMPARE(f.form.gaugeSteps, 1);
}

// Each file is heard as it starts and ends, with its kind, its size, the service's answer and
// whether it was accepted; the verb returns the same.
// Both would reach the service as "??.png" and "??.scp": one would replace the other there.
void TestUpload::namesOutsideWin1252NotSent() {
    MirrorFixture f;
    f.put(QStringLiteral("日本.png"), "PNG");
    f.put(QStringLiteral("中国.png"), "PNG");
    f.put(QStringLiteral("ŐR.scp"), "x");
    f.put(QStringLiteral("ação.png"), "PNG");
    // Two replies are enough for four files and the definitions, since a name that can't be
    // written in Windows-1252 is dropped before any request is made for it.
    f.server.enqueue(Reply::ok("Ok"));
    f.server.enqueue(Reply::ok("Arquivo recebido"));
    const Transfer transfer = f.session.upload();
    QCOMPARE(transfer.outcome, Outcome::Done);
    QCOMPARE(f.server.requests().size(), 2);
    QCOMPARE(requestTarget(f.server.requests().at(0).bytes), kRoot + "velPtDef.php" + kKeys);
    QVERIFY(f.server.requests().at(1).bytes.contains("/a\xE7\xE3o.png\"\r\n"));
    QStringList refused;
    for (const FileEvent& file : transfer.files) {
        if (!file.accepted) {
            QCOMPARE(file.reply, QStringLiteral("não enviado: o nome tem caracteres fora do "
                                                "Windows-1252"));
            refused << file.file;
        }
    }
    // Sorting makes the check independent of the order of the stages and of the folder listing. It
    // goes by code unit: Ő is U+0150, 中 U+4E2D and 日 U+65E5, which gives the order below.
    refused.sort();
    QCOMPARE(refused, (QStringList{QStringLiteral("ŐR.scp"), QStringLiteral("中国.png"),
                                   QStringLiteral("日本.png")}));
    // Each moves the gauge as a file sent would: three not sent, the definitions, one picture.
    QCOMPARE(f.form.gaugeSteps, 5);
}

void TestUpload::fileEventsCarryTheirKind() {
    MirrorFixture f;
    f.put("a.scp", "12345");
    f.put("o.obj", "obj");
    f.put("m.png", "PNG!");
    f.put("Jogo.ini", "d");
    f.server.enqueue(Reply::ok("Ok"));
    f.server.enqueue(Reply::ok("Objeto recusado"));
    f.server.enqueue(Reply::ok("Ok"));
    f.server.enqueue(Reply::ok("Arquivo recebido"));
    const Transfer transfer = f.session.upload();
    QCOMPARE(transfer.outcome, Outcome::Done);
    QCOMPARE(transfer.message, QStringLiteral("Upload completo."));
    // Rows stand in the order of the stages, because the loop below matches them by index with the
    // events heard and with the returned files. The sizes are those of the contents put above,
    // such as 5 for "12345". The refused object still counts as finished and leaves the outcome
    // Done.
    const struct {
        const char* file;
        ItemKind kind;
        qint64 bytes;
        bool accepted;
        const char* reply;
    } expected[] = {{"a.scp", ItemKind::Script, 5, true, "Ok"},
                    {"o.obj", ItemKind::Object, 3, false, "Objeto recusado"},
                    {"Jogo.ini", ItemKind::Definitions, 1, true, "Ok"},
                    {"m.png", ItemKind::Media, 4, true, "Arquivo recebido"}};
    QCOMPARE(f.form.started.size(), 4);
    QCOMPARE(f.form.finished.size(), 4);
    QCOMPARE(transfer.files.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const FileEvent& heard = f.form.finished.at(i);
        QCOMPARE(f.form.started.at(i).file, QString::fromLatin1(expected[i].file));
        QCOMPARE(f.form.started.at(i).kind, expected[i].kind);
        QCOMPARE(heard.file, QString::fromLatin1(expected[i].file));
        QCOMPARE(heard.kind, expected[i].kind);
        QCOMPARE(heard.bytes, expected[i].bytes);
        QCOMPARE(heard.accepted, expected[i].accepted);
        QCOMPARE(heard.reply, QString::fromLatin1(expected[i].reply));
        QCOMPARE(transfer.files.at(i).kind, heard.kind);
        QCOMPARE(transfer.files.at(i).accepted, heard.accepted);
    }
    // Every stage starts, with files or without.
    QCOMPARE(f.form.stages,
             (QStringList{"Espelhando os scripts...", "Espelhando os objetos...",
                          "Espelhando as definições...", "Espelhando os arquivos jpg...",
                          "Espelhando os arquivos png...", "Espelhando os arquivos gif...",
                          "Espelhando os arquivos wav...", "Espelhando os arquivos mp3...",
                          "Espelhando os arquivos ogg..."}));
}

void TestUpload::mediaFiles() {
    MirrorFixture f;
    // Length 15 is 4 for RIFF, 4 NULs, 4 for WAVE and 3 more bytes. It has to be given, or the
    // array would end at the first NUL.
    const QByteArray sound("RIFF\0\0\0\0WAVE\xFF\x00\x01", 15);
    // Names in the reverse of the stage order, so neither the listing nor the names set it.
    f.put("a.ogg", "OGG");
    f.put("b.mp3", "MP3");
    f.put("tema.wav", sound);
    f.put("c.gif", "GIF");
    f.put("d.png", "PNG");
    f.put("foto.jpg", "JPG");
    f.server.enqueue(Reply::ok("Ok"));  // definitions
    f.server.enqueue(Reply::ok("Recebido foto.jpg\r\n"));
    f.server.enqueue(Reply::ok("Recebido d.png"));
    f.server.enqueue(Reply::ok("Recebido c.gif"));
    f.server.enqueue(Reply::ok("  erro no som  "));
    f.server.enqueue(Reply::ok("Recebido b.mp3"));
    f.server.enqueue(Reply::ok("Recebido a.ogg"));
    f.session.upload();
    const QList<ScriptedServer::Request> requests = f.server.requests();
    QCOMPARE(requests.size(), 7);
    const QList<QByteArray> mediaOrder{"foto.jpg", "d.png", "c.gif", "tema.wav", "b.mp3", "a.ogg"};
    // Request 0 is the definitions', so media file i is request i + 1.
    for (int i = 0; i < mediaOrder.size(); ++i) {
        QCOMPARE(requestTarget(requests.at(i + 1).bytes),
                 kRoot + "velPtImg.php" + kKeys + "&Arq=" + mediaOrder.at(i));
    }
    // Request 4 is tema.wav: the definitions, then jpg, png and gif come before it. Its bytes must
    // arrive unaltered, NULs included, without the line-end conversion that texts get. The part is
    // labelled image/jpg even for a sound.
    const QByteArray soundBody = requestBody(requests.at(4).bytes);
    const QByteArray path = (f.advDir() + "tema.wav").toLocal8Bit();
    QVERIFY(soundBody.contains("Content-Disposition: form-data; name=\"Img\"; filename=\"" + path +
                               "\"\r\nContent-Type: image/jpg\r\n"
                               "Content-Transfer-Encoding: binary\r\n\r\n" +
                               sound + "\r\n--"));
    // Each stage's text shows before its file, in the stage order.
    qsizetype from = 0;
    // Each search starts where the last text was found, so a stage whose text came only before its
    // predecessor's gives -1 and fails. value() returns an empty string past the end of the list,
    // which fails the comparison instead of reading out of range.
    for (const char* stage : {"jpg", "png", "gif", "wav", "mp3", "ogg"}) {
        const QString text =
            QStringLiteral("Espelhando os arquivos %1...").arg(QLatin1String(stage));
        from = f.form.paintedMessages.indexOf(text, from);
        QVERIFY2(from >= 0, qPrintable(text));
        QCOMPARE(f.form.paintedMessages.value(from + 1),
                 QStringLiteral("Fazendo upload, aguarde..."));
    }
    // Media replies are shown untrimmed and never judged; every media file steps the gauge.
    QCOMPARE(f.form.gaugeSteps, 7);
    QCOMPARE(f.form.status, QStringLiteral("Upload completo."));
    QVERIFY(f.form.lamps.count(Lamp::Red) == 6);
    QCOMPARE(f.form.lamp(), Lamp::Maroon);
}

void TestUpload::gaugeRangeFromLocalTotal() {
    MirrorFixture f;
    f.put("a.scp", "x");
    f.server.enqueue(Reply::ok("Ok"));
    f.server.enqueue(Reply::ok("Ok"));
    f.state.LocalTotal = 0;
    f.session.upload();
    // A total of 0 still gives a range of 0 to 1. The script and the definitions both step, so 2
    // steps are counted, but the progress stays at the maximum of 1.
    QCOMPARE(f.form.gaugeMin, 0);
    QCOMPARE(f.form.gaugeMax, 1);
    QCOMPARE(f.form.gaugeProgress, 1);
    QCOMPARE(f.form.gaugeSteps, 2);
}

void TestUpload::missingDefinitionsEndsUpload() {
    MirrorFixture f;
    f.put("m.png", "PNG");
    // The picture is there to show that no later stage runs: without the definitions file the
    // upload fails before its first connection.
    QVERIFY(QFile::remove(f.advDir() + "Jogo.ini"));
    const QString failure = uploadFailure(f);
    QVERIFY(!failure.isEmpty());
    QCOMPARE(f.server.connectionCount(), 0);
    // The status line says why the upload ended, not that it is still under way.
    QCOMPARE(f.form.status, failure);
    // This failure leaves the lamp Lime and the gauge visible, where a completed upload ends with
    // Maroon and a hidden gauge.
    QCOMPARE(f.form.lamp(), Lamp::Lime);
    QVERIFY(f.form.gaugeVisible);
}

// A file's request failing in mid-upload: the failure reaches the caller, and the status line
// no longer says that the upload goes on.
void TestUpload::failedRequestLeavesItsReasonShown() {
    MirrorFixture f;
    f.put("m.png", "PNG");
    f.server.enqueue(Reply::ok("Ok"));  // definitions
    // The connection closes in the middle of a header name, so the client never has a complete
    // response to read.
    f.server.enqueue(Reply::raw("HTTP/1.1 200 OK\r\nContent-Le").closing());
    const QString failure = uploadFailure(f);
    QVERIFY(!failure.isEmpty());
    QVERIFY(f.form.paintedMessages.contains(QStringLiteral("Fazendo upload, aguarde...")));
    QCOMPARE(f.form.status, failure);
}

// In every row the file sent is the one whose name sorts first by character code, where capitals
// come before small letters: SALA.scp, Sala.scp, sala.scp. A script or object loses its extension
// in the key and a picture keeps it.
void TestUpload::caseTwinsSentOnce_data() {
    QTest::addColumn<QStringList>("files");  // each holding its own name
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("sent");
    QTest::newRow("script") << QStringList{"sala.scp", "SALA.SCP"} << QByteArray("&Scp=SALA")
                            << QStringLiteral("SALA.SCP");
    QTest::newRow("three scripts") << QStringList{"sala.scp", "Sala.scp", "SALA.scp"}
                                   << QByteArray("&Scp=SALA") << QStringLiteral("SALA.scp");
    QTest::newRow("object") << QStringList{"porta.obj", "Porta.OBJ"} << QByteArray("&Obj=Porta")
                            << QStringLiteral("Porta.OBJ");
    QTest::newRow("picture") << QStringList{"foto.png", "FOTO.png"} << QByteArray("&Arq=FOTO.png")
                             << QStringLiteral("FOTO.png");
}

// Twins made on Linux go as one file, the one the count took, with its own content.
void TestUpload::caseTwinsSentOnce() {
    QFETCH(QStringList, files);
    QFETCH(QByteArray, key);
    QFETCH(QString, sent);
    if (!folderCanHold(files)) {
        QSKIP("names differing in case only are one file here");
    }
    MirrorFixture f;
    for (const QString& file : files) {
        // Each file holds its own name, so the content that arrives tells which twin was read.
        f.put(file, file.toLatin1());
    }
    f.server.enqueue(Reply::ok("Ok"));
    f.server.enqueue(Reply::ok("Ok"));
    f.session.upload();
    const QList<ScriptedServer::Request> requests = f.server.requests();
    QCOMPARE(requests.size(), 2);
    const bool media = sent.endsWith(QStringLiteral(".png"));
    // Scripts and objects go before the definitions, at request 0, and pictures after them, at
    // request 1.
    const QByteArray& item = requests.at(media ? 1 : 0).bytes;
    QVERIFY2(requestTarget(item).endsWith(kKeys + key), requestTarget(item).constData());
    QCOMPARE(multipartTextValue(item), sent.toLatin1());
    QCOMPARE(f.form.status, QStringLiteral("Upload completo."));
}

QTEST_GUILESS_MAIN(TestUpload)
#include "tst_upload.moc"
