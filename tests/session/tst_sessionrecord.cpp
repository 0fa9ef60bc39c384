// The push record as the session keeps it: an upload notes what the service accepted, a
// download what it wrote, and changedFiles() reads it back with the service's lists.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "core/Failure.h"
#include "support/MirrorFixture.h"

using Reply = ScriptedServer::Reply;

namespace {

// Every file of the folder made by put(): two scripts, an object, the definitions, a picture.
const QStringList kAll{"a.scp", "d.scp", "b.obj", "Jogo.ini", "c.png"};

void putAdventure(MirrorFixture& f) {
    f.put("a.scp", "linha a\r\n");
    f.put("d.scp", "linha d\r\n");
    f.put("b.obj", "objeto\r\n");
    f.put("Jogo.ini", "[jogo]\r\n");
    f.put("c.png", QByteArray("\x89PNG\r\n\x1a\n picture", 17));
}

// The service's lists as a selection left them, first line included.
void listEverything(MirrorFixture& f) {
    f.state.scriptList = QStringList{"Ok", "a", "d"};
    f.state.objectList = QStringList{"Ok", "b"};
    f.state.mediaList = QStringList{"Ok", "c.png"};
}

QStringList sorted(QStringList files) {
    files.sort();
    return files;
}

}  // namespace

class TestSessionRecord : public QObject {
    Q_OBJECT
  private slots:
    void init() { records_ = std::make_unique<QTemporaryDir>(); }
    void withoutARecordEverythingChanged();
    void uploadNotesWhatWasAccepted();
    void mediaWithAnOddAnswerGoesAgain();
    void failureKeepsWhatWasAcceptedBefore();
    void downloadNotesWhatItWrote();
    void recordBelongsToItsLoginAndPrefix_data();
    void recordBelongsToItsLoginAndPrefix();
    void noFolderKeepsNoRecord();
    void filesGoneFromTheFolderAreForgotten();

  private:
    void fullUpload(MirrorFixture& f);
    std::unique_ptr<QTemporaryDir> records_;
};

void TestSessionRecord::fullUpload(MirrorFixture& f) {
    for (const char* reply : {"Ok", "Ok", "Ok", "Ok", "Recebido"}) {
        f.server.enqueue(Reply::ok(reply));
    }
    f.session.upload();
    QCOMPARE(f.form.status, QStringLiteral("Upload completo."));
}

void TestSessionRecord::withoutARecordEverythingChanged() {
    MirrorFixture f;
    f.session.setRecordFolder(records_->path());
    putAdventure(f);
    listEverything(f);
    const Changes changes = f.session.changedFiles();
    QCOMPARE(changes.outcome, Outcome::Done);
    QCOMPARE(sorted(changes.files), sorted(kAll));
    QCOMPARE(changes.unchanged, 0);
}

void TestSessionRecord::uploadNotesWhatWasAccepted() {
    MirrorFixture f;
    f.session.setRecordFolder(records_->path());
    putAdventure(f);
    listEverything(f);
    // The object is refused; the definitions and the picture go all the same.
    for (const char* reply : {"Ok", "Ok", "Objeto recusado", "Ok", "Recebido"}) {
        f.server.enqueue(Reply::ok(reply));
    }
    f.session.upload();
    QCOMPARE(f.server.requests().size(), 5);

    const Changes changes = f.session.changedFiles();
    QCOMPARE(changes.files, QStringList{"b.obj"});
    QCOMPARE(changes.unchanged, 4);

    // A script edited since, and one the service lost, go again.
    f.put("a.scp", "linha A\r\n");
    f.state.mediaList = QStringList{"Ok"};
    QCOMPARE(sorted(f.session.changedFiles().files), sorted({"a.scp", "b.obj", "c.png"}));
    QCOMPARE(f.server.requests().size(), 5);
}

// The media answers are kept: the one unlike the others goes again.
void TestSessionRecord::mediaWithAnOddAnswerGoesAgain() {
    MirrorFixture f;
    f.session.setRecordFolder(records_->path());
    putAdventure(f);
    f.put("e.png", "outra");
    f.put("f.gif", "mais uma");
    listEverything(f);
    f.state.mediaList = QStringList{"Ok", "c.png", "e.png", "f.gif"};
    // Media by type: png, then gif.
    for (const char* reply : {"Ok", "Ok", "Ok", "Ok", "Recebido c.png (17 bytes)", "Cota esgotada",
                              "Recebido f.gif (8 bytes)"}) {
        f.server.enqueue(Reply::ok(reply));
    }
    f.session.upload();
    QCOMPARE(f.server.requests().size(), 7);
    QCOMPARE(f.session.changedFiles().files, QStringList{"e.png"});
}

void TestSessionRecord::failureKeepsWhatWasAcceptedBefore() {
    MirrorFixture f;
    f.session.setRecordFolder(records_->path());
    putAdventure(f);
    listEverything(f);
    // Two answers only: the third request finds none and fails.
    f.server.enqueue(Reply::ok("Ok"));
    f.server.enqueue(Reply::ok("Ok"));
    QVERIFY_THROWS_EXCEPTION(Failure, f.session.upload());
    const Changes changes = f.session.changedFiles();
    QCOMPARE(sorted(changes.files), sorted({"b.obj", "Jogo.ini", "c.png"}));
    QCOMPARE(changes.unchanged, 2);
}

void TestSessionRecord::downloadNotesWhatItWrote() {
    MirrorFixture f;
    f.session.setRecordFolder(records_->path());
    f.state.ServerTotal = 4;
    for (const QByteArray& reply :
         {QByteArray("Ok\r\na"), QByteArray("Ok\r\nlinha a\r\n"), QByteArray("Ok\r\nb"),
          QByteArray("Ok\r\nobjeto\r\n"), QByteArray("Ok\r\n[jogo]\r\n"), QByteArray("Ok\r\nc.png"),
          QByteArray("\x89PNG picture")}) {
        f.server.enqueue(Reply::ok(reply));
    }
    f.session.download();
    QCOMPARE(f.form.status, QStringLiteral("Download completo."));
    QCOMPARE(f.read("c.png"), QByteArray("\x89PNG picture"));
    f.state.scriptList = QStringList{"Ok", "a"};
    f.state.objectList = QStringList{"Ok", "b"};
    f.state.mediaList = QStringList{"Ok", "c.png"};
    const Changes changes = f.session.changedFiles();
    QCOMPARE(changes.files, QStringList());
    QCOMPARE(changes.unchanged, 4);
}

void TestSessionRecord::recordBelongsToItsLoginAndPrefix_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("throughLink");  // the folder reached through a link to it
    QTest::addColumn<bool>("kept");
    QTest::newRow("same") << "ana"
                          << "cast" << false << true;
    QTest::newRow("another login") << "bia"
                                   << "cast" << false << false;
    QTest::newRow("another prefix") << "ana"
                                    << "outr" << false << false;
    QTest::newRow("same folder through a link") << "ana"
                                                << "cast" << true << true;
}

void TestSessionRecord::recordBelongsToItsLoginAndPrefix() {
    QFETCH(QString, login);
    QFETCH(QString, prefix);
    QFETCH(bool, throughLink);
    QFETCH(bool, kept);
#ifdef Q_OS_WIN
    if (throughLink) {
        QSKIP("a link to a folder is a shortcut file here");
    }
#endif
    MirrorFixture f;
    f.session.setRecordFolder(records_->path());
    putAdventure(f);
    listEverything(f);
    fullUpload(f);
    f.state.account[AccountField::Login] = login;
    f.state.serverPrefix = prefix;
    if (throughLink) {
        const QString link = records_->path() + "/atalho";
        QVERIFY(QFile::link(QDir::cleanPath(f.advDir()), link));
        f.state.AdvDir = link + '/';
    }
    const Changes changes = f.session.changedFiles();
    QCOMPARE(changes.files.size(), kept ? qsizetype(0) : kAll.size());
    QCOMPARE(changes.unchanged, kept ? int(kAll.size()) : 0);
}

void TestSessionRecord::noFolderKeepsNoRecord() {
    MirrorFixture f;
    putAdventure(f);
    listEverything(f);
    fullUpload(f);
    QCOMPARE(f.session.changedFiles().files.size(), kAll.size());
    QVERIFY(QDir(records_->path()).isEmpty());
}

// An upload lists the whole folder: what is no longer there leaves the record, and comes back
// as a file to send.
void TestSessionRecord::filesGoneFromTheFolderAreForgotten() {
    MirrorFixture f;
    f.session.setRecordFolder(records_->path());
    putAdventure(f);
    listEverything(f);
    fullUpload(f);
    QVERIFY(QFile::remove(f.advDir() + "d.scp"));
    for (const char* reply : {"Ok", "Ok", "Ok", "Recebido"}) {
        f.server.enqueue(Reply::ok(reply));
    }
    f.session.upload();
    QCOMPARE(f.form.status, QStringLiteral("Upload completo."));
    // The same bytes back: the record no longer vouches for them.
    f.put("d.scp", "linha d\r\n");
    QCOMPARE(f.session.changedFiles().files, QStringList{"d.scp"});
}

QTEST_GUILESS_MAIN(TestSessionRecord)
#include "tst_sessionrecord.moc"
