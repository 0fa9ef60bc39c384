// The download when the network or the service breaks a reply: the failure the user sees,
// files written so far whole, no partial or temporary file, and a next download that works.
#include <QDir>
#include <QElapsedTimer>
#include <QtTest>

#include "core/Failure.h"
#include "reliability/Faults.h"
#include "support/AdventureFolders.h"
#include "support/MirrorFixture.h"

using Reply = ScriptedServer::Reply;
Q_DECLARE_METATYPE(faults::Maker)

namespace {
const QByteArray kOldDefinitions = "[antigo]\r\nnome=Velho\r\n";

QByteArray media(const QByteArray& bytes) {
    return "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
           QByteArray::number(bytes.size()) + "\r\n\r\n" + bytes;
}

// Bytes that look like a picture: every value, so nothing is converted on the way.
QByteArray pictureBytes(char seed) {
    QByteArray bytes;
    for (int i = 0; i < 3000; ++i) {
        bytes.append(char((i * 7 + seed) & 0xff));
    }
    return bytes;
}

// A whole good download: one script, one object, definitions, one picture.
void enqueueGoodDownload(ScriptedServer& server) {
    server.enqueue(Reply::ok("Ok\r\nsala"));
    server.enqueue(Reply::ok("Ok\r\nsala nova"));
    server.enqueue(Reply::ok("Ok\r\nchave"));
    server.enqueue(Reply::ok("Ok\r\nchave nova"));
    server.enqueue(Reply::ok("Ok\r\n[novo]"));
    server.enqueue(Reply::ok("Ok\r\nfoto.png"));
    server.enqueue(Reply::raw(media(pictureBytes(1))));
}
}  // namespace

class TestDownloadFaults : public QObject {
    Q_OBJECT
  private slots:
    void textStageFault_data();
    void textStageFault();
    void mediaFault_data();
    void mediaFault();
};

// Stage 0: the second script breaks; 1: the second object; 2: the definitions.
void TestDownloadFaults::textStageFault_data() {
    QTest::addColumn<int>("stage");
    QTest::addColumn<faults::Maker>("fault");
    QTest::addColumn<QString>("message");
    const struct {
        const char* name;
        faults::Maker fault;
        QString message;
    } kinds[] = {{"closed mid-body", faults::cutShort, faults::kIncomplete},
                 {"closed mid-chunk", faults::chunkCut, faults::kIncomplete},
                 {"bad chunk size", faults::badChunkSize, faults::kBadReply},
                 {"garbage status line", faults::garbage, faults::kBadReply}};
    const char* stages[] = {"script", "object", "definitions"};
    for (int stage = 0; stage < 3; ++stage) {
        for (const auto& kind : kinds) {
            QTest::addRow("%s, %s", stages[stage], kind.name)
                << stage << kind.fault << kind.message;
        }
    }
}

void TestDownloadFaults::textStageFault() {
    QFETCH(int, stage);
    QFETCH(faults::Maker, fault);
    QFETCH(QString, message);
    MirrorFixture f;
    f.put("Jogo.ini", kOldDefinitions);
    f.put("porta.scp", "porta antiga");

    f.server.enqueue(Reply::ok("Ok\r\nsala\r\nporta"));
    f.server.enqueue(Reply::ok("Ok\r\nconteúdo da sala\r\n"));
    if (stage == 0) {
        f.server.enqueue(fault("Ok\r\nporta cortada"));
    } else {
        f.server.enqueue(Reply::ok("Ok\r\nporta nova"));
        f.server.enqueue(Reply::ok("Ok\r\nchave\r\nbau"));
        f.server.enqueue(Reply::ok("Ok\r\nchave inteira"));
        f.server.enqueue(stage == 1 ? fault("Ok\r\nbau cortado") : Reply::ok("Ok\r\nbau"));
        if (stage == 2) {
            f.server.enqueue(fault("Ok\r\n[definições cortadas]"));
        }
    }

    QString failure;
    try {
        f.session.download();
    } catch (const Failure& e) {
        failure = e.text();
    }
    QCOMPARE(failure, message);
    // The download ends at the fault: indicators as the stage left them.
    const char* statuses[] = {"Baixando os scripts...", "Baixando os objetos...",
                              "Baixando as definições..."};
    QCOMPARE(f.form.status, QString::fromUtf8(statuses[stage]));
    QVERIFY(f.form.gaugeVisible);
    QCOMPARE(f.form.lamp(), Lamp::Lime);

    // What came whole is written whole; the broken item left the old file as it was and
    // nothing half-written or temporary behind.
    QCOMPARE(f.read("sala.scp"), QByteArray("conteúdo da sala\r\n"));
    QStringList expected = {"Jogo.ini", "porta.scp", "sala.scp"};
    QCOMPARE(f.read("porta.scp"), stage == 0 ? QByteArray("porta antiga") : "porta nova");
    if (stage >= 1) {
        expected << "chave.obj";
        QCOMPARE(f.read("chave.obj"), QByteArray("chave inteira"));
    }
    if (stage == 2) {
        expected << "bau.obj";
    }
    expected.sort();
    QCOMPARE(filesIn(f.advDir()), expected);
    QCOMPARE(f.read("Jogo.ini"), kOldDefinitions);

    // The same client and window go on: a next download completes.
    enqueueGoodDownload(f.server);
    f.session.download();
    QCOMPARE(f.form.status, QStringLiteral("Download completo."));
    QCOMPARE(f.read("sala.scp"), QByteArray("sala nova"));
    QCOMPARE(f.read("Jogo.ini"), QByteArray("[novo]"));
    QCOMPARE(f.read("foto.png"), pictureBytes(1));
}

void TestDownloadFaults::mediaFault_data() {
    QTest::addColumn<faults::Maker>("fault");
    QTest::addColumn<bool>("waitsForTimeOut");
    QTest::newRow("closed mid-body") << faults::Maker(faults::cutShort) << false;
    QTest::newRow("closed mid-chunk") << faults::Maker(faults::chunkCut) << false;
    QTest::newRow("bad chunk size") << faults::Maker(faults::badChunkSize) << false;
    QTest::newRow("garbage status line") << faults::Maker(faults::garbage) << false;
    QTest::newRow("stalls after the first file") << faults::Maker(faults::stall) << true;
}

// Three pictures, the second broken (an older copy of it already in the folder).
void TestDownloadFaults::mediaFault() {
    QFETCH(faults::Maker, fault);
    QFETCH(bool, waitsForTimeOut);
    MirrorFixture f;
    const QByteArray old = pictureBytes(9);
    f.put("b.png", old);
    f.server.enqueue(Reply::ok("Ok"));
    f.server.enqueue(Reply::ok("Ok"));
    f.server.enqueue(Reply::ok("Sem definições"));
    f.server.enqueue(Reply::ok("Ok\r\na.png\r\nb.png\r\nc.png"));
    f.server.enqueue(Reply::raw(media(pictureBytes(1))));
    f.server.enqueue(fault(pictureBytes(2).left(1000)));
    f.server.enqueue(Reply::raw(media(pictureBytes(3))));

    QElapsedTimer clock;
    clock.start();
    f.session.download();
    const qint64 elapsed = clock.elapsed();

    QCOMPARE(f.form.status, QStringLiteral("Download completo."));
    QCOMPARE(f.form.gaugeSteps, 2);
    QCOMPARE(f.read("a.png"), pictureBytes(1));
    QCOMPARE(f.read("b.png"), old);
    QCOMPARE(f.read("c.png"), pictureBytes(3));
    QCOMPARE(filesIn(f.advDir()), QStringList({"Jogo.ini", "a.png", "b.png", "c.png"}));
    if (waitsForTimeOut) {
        // The stalled file waits out the 5000 ms read time-out, no longer than a bound.
        QVERIFY2(elapsed >= 4500 && elapsed < 30000, qPrintable(QString::number(elapsed)));
    }

    enqueueGoodDownload(f.server);
    f.session.download();
    QCOMPARE(f.form.status, QStringLiteral("Download completo."));
    QCOMPARE(f.read("foto.png"), pictureBytes(1));
}

QTEST_GUILESS_MAIN(TestDownloadFaults)
#include "tst_downloadfaults.moc"
