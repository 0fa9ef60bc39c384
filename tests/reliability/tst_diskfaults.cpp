// The download when the disk refuses a file: a clear failure (or, for a media file, a skip),
// the old file kept byte for byte, nothing partial left behind, and the next file or
// download still working.
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QtTest>

#include "core/Failure.h"
#include "support/AdventureFolders.h"
#include "support/MirrorFixture.h"

using Reply = ScriptedServer::Reply;

namespace {
enum class Block { FolderInPlace, ReadOnlyFolder, UnderAFile };
enum class Item { Script, Definitions, Media };

QByteArray media(const QByteArray& bytes) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(bytes.size()) + "\r\n\r\n" +
           bytes;
}

QString targetName(Item item) {
    switch (item) {
        case Item::Script:
            return QStringLiteral("sala.scp");
        case Item::Definitions:
            return QStringLiteral("Jogo.ini");
        case Item::Media:
            return QStringLiteral("foto.png");
    }
    return {};
}

// One script, no objects, definitions, two pictures.
void enqueueDownload(ScriptedServer& server) {
    server.enqueue(Reply::ok("Ok\r\nsala"));
    server.enqueue(Reply::ok("Ok\r\nsala nova"));
    server.enqueue(Reply::ok("Ok"));
    server.enqueue(Reply::ok("Ok\r\n[novo]"));
    server.enqueue(Reply::ok("Ok\r\nfoto.png\r\noutra.png"));
    // The same bytes for both: a file that can't be written may spare its request.
    server.enqueue(Reply::raw(media("imagem nova")));
    server.enqueue(Reply::raw(media("imagem nova")));
}
}  // namespace
Q_DECLARE_METATYPE(Block)
Q_DECLARE_METATYPE(Item)

class TestDiskFaults : public QObject {
    Q_OBJECT
  private slots:
    void unwritableTarget_data();
    void unwritableTarget();
};

void TestDiskFaults::unwritableTarget_data() {
    QTest::addColumn<Block>("block");
    QTest::addColumn<Item>("item");
    QTest::newRow("folder in place of a script") << Block::FolderInPlace << Item::Script;
    QTest::newRow("folder in place of the definitions")
        << Block::FolderInPlace << Item::Definitions;
    QTest::newRow("folder in place of a picture") << Block::FolderInPlace << Item::Media;
    // The first file written, a script, meets the fault.
    QTest::newRow("read-only folder") << Block::ReadOnlyFolder << Item::Script;
    QTest::newRow("folder under a file") << Block::UnderAFile << Item::Script;
}

void TestDiskFaults::unwritableTarget() {
    QFETCH(Block, block);
    QFETCH(Item, item);
    if (block == Block::ReadOnlyFolder && ::geteuid() == 0) {
        QSKIP("permissions don't stop root; the other rows force the failure");
    }
    MirrorFixture f;
    const QString name = targetName(item);
    const QByteArray old = "antigo " + name.toLatin1();
    f.put("Jogo.ini", "[antigo]");
    f.put("sala.scp", "sala antiga");
    f.put("foto.png", "foto antiga");

    QString blocker;  // what must stay as it was
    switch (block) {
        case Block::FolderInPlace:
            QVERIFY(QFile::remove(f.advDir() + name));
            QVERIFY(QDir(f.advDir()).mkdir(name));
            QVERIFY(QFile::exists(f.advDir() + name + "/"));
            break;
        case Block::ReadOnlyFolder:
            f.put(name, old);
            QVERIFY(QFile::setPermissions(f.advDir(), QFile::ReadOwner | QFile::ExeOwner));
            break;
        case Block::UnderAFile:
            // The adventure folder's path runs through a plain file: every write fails.
            blocker = f.appDir.filePath("arquivo");
            {
                QFile file(blocker);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write("não é pasta");
            }
            f.state.AdvDir = blocker + "/Jogo/";
            break;
    }
    const QStringList before = filesIn(f.advDir());

    enqueueDownload(f.server);
    QString failure;
    try {
        f.mirror.download();
    } catch (const Failure& e) {
        failure = e.text();
    }
    QFile::setPermissions(f.advDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    if (item != Item::Media) {
        // A script or definitions file that can't be written ends the download with a text
        // that names the file.
        QVERIFY2(failure.startsWith(QStringLiteral("Não foi possível gravar o arquivo")),
                 qPrintable(failure));
        QVERIFY2(failure.contains(name), qPrintable(failure));
        QVERIFY(!failure.contains(QStringLiteral("Senha")));
    } else {
        // A media file that can't be written is skipped; the next one still arrives.
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(f.form.status, QStringLiteral("Download completo."));
        QCOMPARE(f.read("outra.png"), QByteArray("imagem nova"));
    }

    switch (block) {
        case Block::FolderInPlace:
            QVERIFY(QFileInfo(f.advDir() + name).isDir());
            break;
        case Block::ReadOnlyFolder:
            QCOMPARE(f.read(name), old);
            break;
        case Block::UnderAFile: {
            QFile file(blocker);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("não é pasta"));
            break;
        }
    }
    // Nothing partial or temporary left: the folder holds what it held, plus what came whole.
    QStringList after = filesIn(f.advDir());
    after.removeAll(QStringLiteral("outra.png"));
    QCOMPARE(after, before);
}

QTEST_GUILESS_MAIN(TestDiskFaults)
#include "tst_diskfaults.moc"
