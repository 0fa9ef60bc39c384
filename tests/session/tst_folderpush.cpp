// The watch joined to a session, in-process: the folder's notices come from the test, the
// service is a scripted one that takes every file. What the watch tells its front end is the
// outcome: the catch-up at the start, the service waited for, the files sent and deleted.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "session/FolderPush.h"
#include "support/MirrorFixture.h"
#include "support/PlatformTraits.h"

using Reply = ScriptedServer::Reply;

namespace {

constexpr int kWaitMs = 20000;

// The folder's notices as the test tells them.
class FakeNotices : public FolderNotices {
  public:
    void tell(NoticeKind kind, const QString& file = {}) {
        if (onNotice) {
            onNotice({kind, file});
        }
    }
};

// Each thing the watch told, as a line.
class Heard : public FolderPushEvents {
  public:
    void unreachable(const QString& why) override { lines << "unreachable " + why; }
    void reachableAgain() override { lines << QStringLiteral("reachable again"); }
    void tooMany(int files, int leftOut) override {
        lines << QStringLiteral("too many %1 %2").arg(files).arg(leftOut);
    }
    void caughtUp(int files, bool atStart) override {
        lines << QStringLiteral("caught up %1%2").arg(files).arg(atStart ? " at start" : "");
    }
    void watching() override { lines << QStringLiteral("watching"); }
    void sent(const FileEvent& file) override { lines << "sent " + file.file; }
    void notSent(const QString& file, const QString&) override { lines << "not sent " + file; }
    void deleted(const QString& file) override { lines << "deleted " + file; }
    void folderGone() override { lines << QStringLiteral("folder gone"); }
    void folderBack() override { lines << QStringLiteral("folder back"); }

    QStringList lines;
};

// A session on a scripted service that takes everything, a folder with five files, a watch
// on it with the test's notices.
class Watched {
  public:
    explicit Watched(const QString& records) {
        f.session.setRecordFolder(records);
        f.server.setRoute([](const QByteArray&) { return Reply::ok("Ok"); });
        f.state.scriptList = QStringList{"Ok", "a", "d"};
        f.state.objectList = QStringList{"Ok", "b"};
        f.state.mediaList = QStringList{"Ok", "c.png"};
        for (const char* file : {"a.scp", "d.scp", "b.obj", "c.png"}) {
            f.put(QString::fromLatin1(file), QByteArray("conteúdo de ") + file + "\r\n");
        }
        f.form.onFinished = [this](const FileEvent& file) { push->heard(file); };
    }

    // Starts the watch; `connect` as FolderPush takes it, reachable by default.
    void start(FolderPush::Connect connect = [] { return std::optional<QString>(); }) {
        push = std::make_unique<FolderPush>(
            f.session, heard, std::move(connect), [this](const QString&, QString&) {
                auto made = std::make_unique<FakeNotices>();
                notices = made.get();
                return std::unique_ptr<FolderNotices>(std::move(made));
            });
        push->start();
    }
    bool waitFor(const QString& line, int count = 1) {
        QDeadlineTimer deadline(kWaitMs);
        while (heard.lines.count(line) < count && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return heard.lines.count(line) >= count;
    }
    // A script saved after everything before it: once it went, what came before was taken.
    bool settle() {
        ++sentinels_;
        f.put(QStringLiteral("zz.scp"), QByteArray::number(sentinels_));
        notices->tell(NoticeKind::Made, QStringLiteral("zz.scp"));
        notices->tell(NoticeKind::Closed, QStringLiteral("zz.scp"));
        return waitFor(QStringLiteral("sent zz.scp"), sentinels_);
    }
    // What was heard since the watch began watching, sentinels left out.
    QStringList since(const QString& first) const {
        QStringList lines = heard.lines.mid(heard.lines.indexOf(first) + 1);
        lines.removeAll(QStringLiteral("sent zz.scp"));
        return lines;
    }

    MirrorFixture f;
    Heard heard;
    std::unique_ptr<FolderPush> push;
    FakeNotices* notices = nullptr;

  private:
    int sentinels_ = 0;
};

enum class Act { None, Write, Delete, CaseTwin, OtherFile };

}  // namespace

class TestFolderPush : public QObject {
    Q_OBJECT
  private slots:
    void init() { records_ = std::make_unique<QTemporaryDir>(); }
    void startCatchesUpWithWhatChanged();
    void serviceAwayAtTheStartIsWaitedFor();
    void notices_data();
    void notices();
    void folderReplacedSendsNothing();

  private:
    std::unique_ptr<QTemporaryDir> records_;
};

// What differs from the last push goes first, and the count is told; a second watch on the
// same folder finds nothing to catch up.
void TestFolderPush::startCatchesUpWithWhatChanged() {
    Watched watched(records_->path());
    watched.start();
    QVERIFY2(watched.waitFor(QStringLiteral("sent d.scp")),
             qPrintable(watched.heard.lines.join('\n')));
    QVERIFY(watched.waitFor(QStringLiteral("sent c.png")));
    // The definitions file is in the folder too, never pushed.
    QCOMPARE(watched.heard.lines.mid(0, 2), (QStringList{"caught up 5 at start", "watching"}));
    QStringList sent = watched.heard.lines.mid(2);
    sent.sort();
    QCOMPARE(sent, (QStringList{"sent Jogo.ini", "sent a.scp", "sent b.obj", "sent c.png",
                                "sent d.scp"}));

    // Ended and started again, one file changed meanwhile.
    watched.push.reset();
    watched.heard.lines.clear();
    watched.f.put(QStringLiteral("b.obj"), "mudado sem watch\r\n");
    watched.start();
    QVERIFY(watched.waitFor(QStringLiteral("sent b.obj")));
    QCOMPARE(watched.heard.lines, (QStringList{"caught up 1 at start", "watching", "sent b.obj"}));
}

// The service away at the start: said once, tried again after 1 s, then 2 s; once it answers,
// the watch starts as it would have.
void TestFolderPush::serviceAwayAtTheStartIsWaitedFor() {
    Watched watched(records_->path());
    QList<qint64> tries;
    QElapsedTimer clock;
    clock.start();
    watched.start([&] {
        tries << clock.elapsed();
        return tries.size() < 3 ? std::optional(QStringLiteral("fora")) : std::nullopt;
    });
    QVERIFY2(watched.waitFor(QStringLiteral("watching")),
             qPrintable(watched.heard.lines.join('\n')));
    QCOMPARE(watched.heard.lines.mid(0, 4), (QStringList{"unreachable fora", "reachable again",
                                                         "caught up 5 at start", "watching"}));
    QCOMPARE(tries.size(), 3);
    // Qt's coarse timers may fire a little early; never half as early.
    QVERIFY2(tries.at(1) - tries.at(0) >= 900, qPrintable(QString::number(tries.at(1))));
    QVERIFY2(tries.at(2) - tries.at(1) >= 1800, qPrintable(QString::number(tries.at(2))));
}

// What the folder says, and what the watch makes of it once everything before the sentinel
// was taken.
void TestFolderPush::notices_data() {
    QTest::addColumn<Act>("act");
    QTest::addColumn<QStringList>("told");  // "kind file"
    QTest::addColumn<QStringList>("outcome");

    QTest::newRow("a file closed goes")
        << Act::Write << QStringList{"written a.scp", "closed a.scp"} << QStringList{"sent a.scp"};
    QTest::newRow("a file written and not closed waits")
        << Act::Write << QStringList{"written a.scp"} << QStringList();
    QTest::newRow("a new file goes")
        << Act::Write << QStringList{"made e.scp", "closed e.scp"} << QStringList{"sent e.scp"};
    QTest::newRow("a file the upload never sends is ignored")
        << Act::OtherFile << QStringList{"made notas.txt", "closed notas.txt"} << QStringList();
    QTest::newRow("a file deleted is reported")
        << Act::Delete << QStringList{"removed b.obj"} << QStringList{"deleted b.obj"};
    QTest::newRow("a name still there is no deletion")
        << Act::None << QStringList{"removed b.obj"} << QStringList();
    QTest::newRow("a case twin made beside a file is its own")
        << Act::CaseTwin << QStringList{"made A.SCP", "closed A.SCP"} << QStringList{"sent A.SCP"};
}

void TestFolderPush::notices() {
    QFETCH(Act, act);
    QFETCH(QStringList, told);
    QFETCH(QStringList, outcome);
    if (act == Act::CaseTwin && !namesAsLinuxHasThem()) {
        QSKIP("names that differ only in letter case are one file here");
    }

    Watched watched(records_->path());
    watched.start();
    QVERIFY(watched.waitFor(QStringLiteral("watching")));
    QVERIFY(watched.settle());
    switch (act) {
        case Act::None:
            break;
        case Act::Write:
            watched.f.put(QStringLiteral("a.scp"), "novo\r\n");
            watched.f.put(QStringLiteral("e.scp"), "novo\r\n");
            break;
        case Act::Delete:
            QVERIFY(QFile::remove(watched.f.advDir() + QStringLiteral("b.obj")));
            break;
        case Act::CaseTwin:
            watched.f.put(QStringLiteral("A.SCP"), "gêmeo\r\n");
            break;
        case Act::OtherFile:
            watched.f.put(QStringLiteral("notas.txt"), "notas\r\n");
            break;
    }
    const QStringList before = watched.heard.lines;
    for (const QString& notice : told) {
        const QString kind = notice.section(u' ', 0, 0);
        const QString file = notice.section(u' ', 1);
        const NoticeKind what = kind == u"made"      ? NoticeKind::Made
                                : kind == u"written" ? NoticeKind::Written
                                : kind == u"closed"  ? NoticeKind::Closed
                                                     : NoticeKind::Removed;
        watched.notices->tell(what, file);
    }
    QVERIFY(watched.settle());
    QStringList after = watched.heard.lines.mid(before.size());
    after.removeAll(QStringLiteral("sent zz.scp"));
    QCOMPARE(after, outcome);
}

// Another folder under the folder's name, and the notices still speaking of files: the watch
// sees the folder is not the one it follows, says it is gone, and sends nothing from there.
void TestFolderPush::folderReplacedSendsNothing() {
    Watched watched(records_->path());
    watched.start();
    QVERIFY(watched.waitFor(QStringLiteral("watching")));
    QVERIFY(watched.settle());
    const QString folder = watched.f.advDir().chopped(1);
    const QString other = folder + QStringLiteral("Outro");
    QVERIFY(QDir().mkpath(other));
    QVERIFY(QFile(other + QStringLiteral("/a.scp")).open(QIODevice::WriteOnly));
    QVERIFY(QFile::rename(folder, folder + QStringLiteral(".antigo")));
    QVERIFY(QFile::rename(other, folder));
    const QStringList before = watched.heard.lines;
    const qsizetype requests = watched.f.server.requests().size();
    watched.notices->tell(NoticeKind::Closed, QStringLiteral("a.scp"));
    QVERIFY(watched.waitFor(QStringLiteral("folder gone")));
    QCOMPARE(watched.heard.lines.mid(before.size()), QStringList{"folder gone"});
    QCOMPARE(watched.f.server.requests().size(), requests);
}

QTEST_GUILESS_MAIN(TestFolderPush)
#include "tst_folderpush.moc"
