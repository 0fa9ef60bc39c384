// The download when the disk refuses a file: a clear failure (or, for a media file, a skip),
// the old file kept byte for byte, nothing partial left behind, and the next file or
// download still working.
#include <sys/stat.h>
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
    void failureText_data();
    void failureText();
    void plantedLinkReplaced_data();
    void plantedLinkReplaced();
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
        f.session.download();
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

namespace {
enum class Fault { FolderInPlace, MissingFolder, UnderAFile, NameTooLong, ReadOnlyFolder };
}
Q_DECLARE_METATYPE(Fault)

void TestDiskFaults::failureText_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("text");  // %1: the file's path
    QTest::newRow("folder in place")
        << Fault::FolderInPlace
        << QStringLiteral(
               "Não foi possível gravar o arquivo \"%1\": não foi possível substituir "
               "o arquivo: há uma pasta com esse nome");
    QTest::newRow("adventure folder removed")
        << Fault::MissingFolder
        << QStringLiteral(
               "Não foi possível gravar o arquivo \"%1\": não foi possível criar o "
               "arquivo: a pasta não existe");
    QTest::newRow("folder under a file")
        << Fault::UnderAFile
        << QStringLiteral(
               "Não foi possível gravar o arquivo \"%1\": não foi possível criar o "
               "arquivo: o caminho passa por um arquivo que não é pasta");
    QTest::newRow("name longer than the folder takes")
        << Fault::NameTooLong
        << QStringLiteral(
               "Não foi possível gravar o arquivo \"%1\": não foi possível substituir "
               "o arquivo: nome longo demais");
    QTest::newRow("read-only folder")
        << Fault::ReadOnlyFolder
        << QStringLiteral(
               "Não foi possível gravar o arquivo \"%1\": não foi possível criar o "
               "arquivo: permissão negada");
}

// The whole text of a script that can't be written, as the error box shows it.
void TestDiskFaults::failureText() {
    QFETCH(Fault, fault);
    QFETCH(QString, text);
    if (fault == Fault::ReadOnlyFolder && ::geteuid() == 0) {
        QSKIP("permissions don't stop root; the other rows force the failure");
    }
    MirrorFixture f;
    QByteArray script = "sala";
    switch (fault) {
        case Fault::FolderInPlace:
            QVERIFY(QDir(f.advDir()).mkdir("sala.scp"));
            break;
        case Fault::MissingFolder:
            QVERIFY(QDir(f.advDir()).removeRecursively());
            break;
        case Fault::UnderAFile:
            f.put("arquivo", "não é pasta");
            f.state.AdvDir = f.advDir() + "arquivo/";
            break;
        case Fault::NameTooLong:
            script = QByteArray(252, 's');  // 256 bytes with ".scp"
            break;
        case Fault::ReadOnlyFolder:
            QVERIFY(QFile::setPermissions(f.advDir(), QFile::ReadOwner | QFile::ExeOwner));
            break;
    }
    f.server.enqueue(Reply::ok("Ok\r\n" + script));
    f.server.enqueue(Reply::ok("Ok\r\nconteúdo"));
    QString failure;
    try {
        f.session.download();
    } catch (const Failure& e) {
        failure = e.text();
    }
    QFile::setPermissions(f.advDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(failure, text.arg(f.advDir() + QString::fromLatin1(script) + ".scp"));
}

void TestDiskFaults::plantedLinkReplaced_data() {
    QTest::addColumn<Item>("item");
    QTest::newRow("script") << Item::Script;
    QTest::newRow("definitions") << Item::Definitions;
    QTest::newRow("picture") << Item::Media;
}

// A symbolic link where a file goes, pointing at a program of the user's: the link itself is
// replaced by an ordinary file, and the program keeps its bytes and mode.
void TestDiskFaults::plantedLinkReplaced() {
    QFETCH(Item, item);
    MirrorFixture f;
    const QString program = f.appDir.filePath("programa");
    {
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
    }
    QVERIFY(::chmod(QFile::encodeName(program).constData(), 0755) == 0);
    const QString name = targetName(item);
    QFile::remove(f.advDir() + name);
    QVERIFY(QFile::link(program, f.advDir() + name));

    enqueueDownload(f.server);
    f.session.download();
    QCOMPARE(f.form.status, QStringLiteral("Download completo."));

    const QByteArray path = QFile::encodeName(f.advDir() + name);
    struct stat written {};
    QCOMPARE(::lstat(path.constData(), &written), 0);
    QVERIFY(S_ISREG(written.st_mode));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    QCOMPARE(written.st_mode & 07777, 0666 & ~mask);
    QVERIFY(!f.read(name).isEmpty());

    struct stat kept {};
    QCOMPARE(::stat(QFile::encodeName(program).constData(), &kept), 0);
    QCOMPARE(kept.st_mode & 07777, mode_t(0755));
    QFile file(program);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("#!/bin/sh\n"));
}

QTEST_GUILESS_MAIN(TestDiskFaults)
#include "tst_diskfaults.moc"
