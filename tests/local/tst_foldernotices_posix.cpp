// The folder's notices from inotify, with real files in a folder of the test's own, fed to the
// push policy as the watch feeds them: a file goes once its writer closes it, whatever the
// writer does before; the usual editor saves send the file once and delete nothing; the
// folder is followed by identity.
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "local/FolderNotices.h"
#include "session/FolderPush.h"
#include "session/PushPolicy.h"
#include "support/AdventureFolders.h"

namespace {

constexpr int kWaitMs = 30000;
const QString kDefinitions = QStringLiteral("Jogo.ini");

enum class Save { InPlace, TempRename, BackupThenWrite, CaseTwin, Delete, OtherFiles };
enum class Move { LinkReplaces, RemovedAndMade, OtherFolderReplaces };

// A folder followed as the watch follows it: its notices go to a policy on a real clock, and
// what falls due is gathered.
class Followed {
  public:
    Followed() {
        folder_ = dir_.path() + QStringLiteral("/Jogo/");
        QDir().mkpath(folder_);
        clock_.start();
    }

    bool start(const QStringList& files) {
        for (const QString& file : files) {
            if (!writeFile(folder_ + file, "antes\n")) {
                return false;
            }
        }
        policy_.follow(files);
        QString why;
        notices_ = followFolder(folder_, why);
        if (!notices_) {
            qWarning() << why;
            return false;
        }
        notices_->onNotice = [this](const FolderNotice& notice) { take(notice); };
        return true;
    }

    QString folder() const { return folder_; }
    QString velmora() const { return dir_.path() + QLatin1Char('/'); }
    QStringList sent() const { return sent_; }
    QStringList deleted() const { return deleted_; }
    QList<NoticeKind> folderNotices() const { return folderNotices_; }

    // Runs the event loop for a while, taking what falls due.
    void turn(int ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
        const qint64 at = policy_.nextAt();
        if (at >= 0 && clock_.elapsed() >= at) {
            const PushPolicy::Due due = policy_.take(clock_.elapsed());
            sent_ += due.send;
            deleted_ += due.deleted;
            policy_.answered();
        }
    }
    // The writer's own time, the watch running meanwhile.
    void pause(int ms) {
        QElapsedTimer pause;
        pause.start();
        for (int round = 0; round < ms / 10 + 100 && pause.elapsed() < ms; ++round) {
            QTest::qWait(10);
            turn(0);
        }
    }
    // Until `file` was sent `times` times in all, or the deadline.
    bool waitSent(const QString& file, int times = 1) {
        QDeadlineTimer deadline(kWaitMs);
        while (sent_.count(file) < times && !deadline.hasExpired()) {
            turn(10);
        }
        return sent_.count(file) >= times;
    }
    bool waitFolder(qsizetype count) {
        QDeadlineTimer deadline(kWaitMs);
        while (folderNotices_.size() < count && !deadline.hasExpired()) {
            turn(10);
        }
        return folderNotices_.size() >= count;
    }
    // A file saved after everything before it: once it went, what came before was taken.
    bool settle() {
        ++sentinels_;
        return writeFile(folder_ + QStringLiteral("zz.scp"), QByteArray::number(sentinels_)) &&
               waitSent(QStringLiteral("zz.scp"), sentinels_);
    }
    QStringList sentBesidesSentinels() const {
        QStringList files = sent_;
        files.removeAll(QStringLiteral("zz.scp"));
        return files;
    }

  private:
    void take(const FolderNotice& notice) {
        const qint64 at = clock_.elapsed();
        switch (notice.kind) {
            case NoticeKind::Made:
                if (uploadedName(notice.file, kDefinitions)) {
                    policy_.made(notice.file, at);
                }
                break;
            case NoticeKind::Written:
                policy_.written(notice.file, at);
                break;
            case NoticeKind::Closed:
                policy_.closed(notice.file, at);
                break;
            case NoticeKind::Removed:
                policy_.removed(notice.file, at);
                break;
            default:
                folderNotices_ << notice.kind;
                break;
        }
    }

    QTemporaryDir dir_;
    QString folder_;
    std::unique_ptr<FolderNotices> notices_;
    PushPolicy policy_{FolderNotices::settleMs()};
    QElapsedTimer clock_;
    QStringList sent_;
    QStringList deleted_;
    QList<NoticeKind> folderNotices_;
    int sentinels_ = 0;
};

}  // namespace

class TestFolderNotices : public QObject {
    Q_OBJECT
  private slots:
    void heldFileWaitsForItsClose_data();
    void heldFileWaitsForItsClose();
    void editorSaves_data();
    void editorSaves();
    void folderByIdentity_data();
    void folderByIdentity();
};

// A writer that holds the file open, writing it piece by piece and pausing as it likes: the
// file goes once, whole, when it is closed, never before.
void TestFolderNotices::heldFileWaitsForItsClose_data() {
    QTest::addColumn<int>("pieces");
    QTest::addColumn<int>("pauseMs");

    QTest::newRow("a growing file") << 6 << 50;
    QTest::newRow("a writer pausing over a second mid-file") << 2 << 1200;
}

void TestFolderNotices::heldFileWaitsForItsClose() {
    QFETCH(int, pieces);
    QFETCH(int, pauseMs);

    Followed followed;
    QVERIFY(followed.start({QStringLiteral("a.scp")}));
    QFile file(followed.folder() + QStringLiteral("figura.png"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (int piece = 0; piece < pieces; ++piece) {
        QVERIFY(file.write(QByteArray(64 * 1024, char('a' + piece))) == 64 * 1024);
        QVERIFY(file.flush());
        // The writer's own pace; the watch runs meanwhile and must send nothing.
        followed.pause(pauseMs);
        QVERIFY2(followed.sent().isEmpty(), qPrintable(followed.sent().join(u' ')));
    }
    // Even the save that wrote the file, untouched for a while, waits for its close.
    QVERIFY(followed.settle());
    QCOMPARE(followed.sentBesidesSentinels(), QStringList());
    file.close();
    QVERIFY(followed.waitSent(QStringLiteral("figura.png")));
    QVERIFY(followed.settle());
    QCOMPARE(followed.sentBesidesSentinels(), QStringList{QStringLiteral("figura.png")});
    QCOMPARE(followed.deleted(), QStringList());
}

void TestFolderNotices::editorSaves_data() {
    QTest::addColumn<Save>("save");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("deleted");

    QTest::newRow("write in place and close")
        << Save::InPlace << QStringList{"a.scp"} << QStringList();
    QTest::newRow("write a temporary file and rename it over")
        << Save::TempRename << QStringList{"a.scp"} << QStringList();
    QTest::newRow("rename to a backup, then write")
        << Save::BackupThenWrite << QStringList{"a.scp"} << QStringList();
    QTest::newRow("a name differing only in case beside another")
        << Save::CaseTwin << QStringList{"A.SCP"} << QStringList();
    QTest::newRow("a file deleted") << Save::Delete << QStringList() << QStringList{"b.obj"};
    QTest::newRow("files the upload never sends")
        << Save::OtherFiles << QStringList() << QStringList();
}

void TestFolderNotices::editorSaves() {
    QFETCH(Save, save);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, deleted);

    Followed followed;
    QVERIFY(followed.start({QStringLiteral("a.scp"), QStringLiteral("b.obj")}));
    const QString a = followed.folder() + QStringLiteral("a.scp");
    switch (save) {
        case Save::InPlace:
            QVERIFY(writeFile(a, "novo\n"));
            break;
        case Save::TempRename:
            QVERIFY(writeFile(followed.folder() + QStringLiteral(".a.scp.swp"), "novo\n"));
            QVERIFY(QFile::remove(a));
            QVERIFY(QFile::rename(followed.folder() + QStringLiteral(".a.scp.swp"), a));
            break;
        case Save::BackupThenWrite:
            QVERIFY(QFile::rename(a, a + QLatin1Char('~')));
            QVERIFY(writeFile(a, "novo\n"));
            break;
        case Save::CaseTwin:
            QVERIFY(writeFile(followed.folder() + QStringLiteral("A.SCP"), "gêmeo\n"));
            break;
        case Save::Delete:
            QVERIFY(QFile::remove(followed.folder() + QStringLiteral("b.obj")));
            break;
        case Save::OtherFiles:
            QVERIFY(writeFile(followed.folder() + QStringLiteral("notas.txt"), "x\n"));
            QVERIFY(writeFile(followed.folder() + QStringLiteral(".oculto.scp"), "x\n"));
            QVERIFY(QDir(followed.folder()).mkdir(QStringLiteral("sub.scp")));
            break;
    }
    QVERIFY(followed.settle());
    QCOMPARE(followed.sentBesidesSentinels(), sent);
    QCOMPARE(followed.deleted(), deleted);
}

// The folder followed is the one the watch began with: replaced by a link or by another
// folder, it is gone, and it is back only when it is that folder again, or a new one made
// after it was deleted.
void TestFolderNotices::folderByIdentity_data() {
    QTest::addColumn<Move>("move");
    QTest::newRow("replaced by a link to another folder") << Move::LinkReplaces;
    QTest::newRow("removed and made again") << Move::RemovedAndMade;
    QTest::newRow("another folder put in its place") << Move::OtherFolderReplaces;
}

void TestFolderNotices::folderByIdentity() {
    QFETCH(Move, move);

    Followed followed;
    QVERIFY(followed.start({QStringLiteral("a.scp")}));
    const QString folder = followed.folder().chopped(1);
    const QString aside = followed.velmora() + QStringLiteral("Jogo.antigo");
    const QString other = followed.velmora() + QStringLiteral("Outro");
    QVERIFY(QDir().mkpath(other));

    if (move == Move::RemovedAndMade) {
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(followed.waitFolder(1));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(followed.waitFolder(2));
        QCOMPARE(followed.folderNotices(),
                 (QList<NoticeKind>{NoticeKind::FolderGone, NoticeKind::FolderBack}));
        // Followed again: its saves go.
        QVERIFY(followed.settle());
        return;
    }
    QVERIFY(QFile::rename(folder, aside));
    QVERIFY(followed.waitFolder(1));
    if (move == Move::LinkReplaces) {
        QVERIFY(QFile::link(other, folder));
    } else {
        QVERIFY(QFile::rename(other, folder));
    }
    // What is saved in the folder now under the name is no notice of the one followed; the
    // watch runs a while with each, to take it for the folder if it would.
    followed.pause(300);
    QVERIFY(writeFile(folder + QStringLiteral("/x.scp"), "de outra pasta\n"));
    followed.pause(300);
    // The one followed put back: the only return.
    if (move == Move::LinkReplaces) {
        QVERIFY(QFile::remove(folder));
    } else {
        QVERIFY(QFile::rename(folder, other));
    }
    QVERIFY(QFile::rename(aside, folder));
    QVERIFY(followed.waitFolder(2));
    QVERIFY(followed.settle());
    QCOMPARE(followed.folderNotices(),
             (QList<NoticeKind>{NoticeKind::FolderGone, NoticeKind::FolderBack}));
    QCOMPARE(followed.sentBesidesSentinels(), QStringList());
}

QTEST_GUILESS_MAIN(TestFolderNotices)
#include "tst_foldernotices_posix.moc"
