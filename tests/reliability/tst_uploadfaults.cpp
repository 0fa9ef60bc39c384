// The upload when the service's reply breaks: the failure ends the upload where it happened,
// the local adventure is left exactly as it was, and the next upload goes through.
#include <QtTest>

#include "core/Failure.h"
#include "reliability/Faults.h"
#include "support/AdventureFolders.h"
#include "support/MirrorFixture.h"

using Reply = ScriptedServer::Reply;
Q_DECLARE_METATYPE(faults::Maker)

namespace {
// Local files of the upload, in the order they are sent.
const QList<std::pair<QString, QByteArray>> kFiles = {
    {"sala.scp", "script da sala\r\n"},
    {"porta.obj", "objeto porta\r\n"},
    {"Jogo.ini", "[jogo]\r\nnome=Jogo\r\n"},
    {"fundo.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\xff", 11)},
};
}  // namespace

class TestUploadFaults : public QObject {
    Q_OBJECT
  private slots:
    void replyBroken_data();
    void replyBroken();
};

void TestUploadFaults::replyBroken_data() {
    QTest::addColumn<int>("broken");  // index into kFiles
    QTest::addColumn<faults::Maker>("fault");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("status");
    const struct {
        const char* name;
        faults::Maker fault;
        QString message;
    } kinds[] = {{"closed mid-body", faults::cutShort, faults::kIncomplete},
                 {"bad chunk size", faults::badChunkSize, faults::kBadReply},
                 {"garbage status line", faults::garbage, faults::kBadReply}};
    const char* statuses[] = {"Espelhando os scripts...", "Espelhando os objetos...",
                              "Espelhando as definições...", "Fazendo upload, aguarde..."};
    for (int broken = 0; broken < kFiles.size(); ++broken) {
        for (const auto& kind : kinds) {
            QTest::addRow("%s, %s", qPrintable(kFiles[broken].first), kind.name)
                << broken << kind.fault << kind.message << QString::fromUtf8(statuses[broken]);
        }
    }
}

void TestUploadFaults::replyBroken() {
    QFETCH(int, broken);
    QFETCH(faults::Maker, fault);
    QFETCH(QString, message);
    QFETCH(QString, status);
    MirrorFixture f;
    for (const auto& [name, bytes] : kFiles) {
        f.put(name, bytes);
    }
    for (int i = 0; i < broken; ++i) {
        f.server.enqueue(Reply::ok("Ok"));
    }
    f.server.enqueue(fault("Ok"));

    QString failure;
    try {
        f.session.upload();
    } catch (const Failure& e) {
        failure = e.text();
    }
    QCOMPARE(failure, message);
    QCOMPARE(f.server.requests().size(), broken + 1);
    // The stage was shown, then replaced by why the upload ended.
    QVERIFY(f.form.paintedMessages.contains(status));
    QCOMPARE(f.form.status, message);
    QVERIFY(f.form.gaugeVisible);
    QCOMPARE(f.form.lamp(), broken == 3 ? Lamp::Red : Lamp::Lime);
    // The upload only reads: the folder is as it was.
    QStringList names;
    for (const auto& [name, bytes] : kFiles) {
        QCOMPARE(f.read(name), bytes);
        names << name;
    }
    names.sort();
    QCOMPARE(filesIn(f.advDir()), names);

    for (int i = 0; i < kFiles.size(); ++i) {
        f.server.enqueue(Reply::ok("Ok"));
    }
    f.session.upload();
    QCOMPARE(f.form.status, QStringLiteral("Upload completo."));
    QCOMPARE(f.server.requests().size(), broken + 1 + int(kFiles.size()));
}

QTEST_GUILESS_MAIN(TestUploadFaults)
#include "tst_uploadfaults.moc"
