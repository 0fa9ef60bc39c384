// One window per program folder: a later start on the same folder brings the first window
// forward and ends; another folder gets its own; a lock left by a killed window is taken over.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/SingleWindow.h"

class TestSingleWindow : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void laterStartOnTheSameFolderRaisesTheFirst();
    void anotherFolderGetsItsOwnWindow();
    void lockOfAKilledWindowIsTakenOver();

  private:
    std::unique_ptr<QTemporaryDir> place_;
    std::unique_ptr<QTemporaryDir> folder_;
};

void TestSingleWindow::init() {
    place_ = std::make_unique<QTemporaryDir>();
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(place_->isValid() && folder_->isValid());
}

void TestSingleWindow::laterStartOnTheSameFolderRaisesTheFirst() {
    SingleWindow first(folder_->path(), place_->path());
    int raised = 0;
    first.onRaise([&raised] { ++raised; });
    QVERIFY(!first.raisedAnother());

    // The same folder by another spelling of its path.
    SingleWindow second(folder_->path() + QStringLiteral("/."), place_->path());
    QVERIFY(second.raisedAnother());
    QTRY_COMPARE_WITH_TIMEOUT(raised, 1, 10000);

    SingleWindow third(folder_->path(), place_->path());
    QVERIFY(third.raisedAnother());
    QTRY_COMPARE_WITH_TIMEOUT(raised, 2, 10000);
}

void TestSingleWindow::anotherFolderGetsItsOwnWindow() {
    SingleWindow first(folder_->path(), place_->path());
    int raised = 0;
    first.onRaise([&raised] { ++raised; });
    QVERIFY(!first.raisedAnother());
    QTemporaryDir other;
    SingleWindow beside(other.path(), place_->path());
    QVERIFY(!beside.raisedAnother());
    QCoreApplication::processEvents();
    QCOMPARE(raised, 0);
}

// A lock whose holder has ended (on this machine, since its start) is stale at once, however
// young the file is: the next start takes it over and is the first window.
void TestSingleWindow::lockOfAKilledWindowIsTakenOver() {
    QProcess ended;
    ended.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-functions")});
    QVERIFY(ended.waitForStarted(30000));
    const qint64 pid = ended.processId();
    QVERIFY(ended.waitForFinished(30000));

    QString lockPath;
    QList<QByteArray> lines;
    {
        SingleWindow gone(folder_->path(), place_->path());
        QVERIFY(!gone.raisedAnother());
        const QStringList held = QDir(place_->path()).entryList({QStringLiteral("*.lock")});
        QCOMPARE(held.size(), 1);
        lockPath = place_->filePath(held.first());
        QFile lock(lockPath);
        QVERIFY(lock.open(QIODevice::ReadOnly));
        lines = lock.readAll().split('\n');
        QVERIFY(lines.size() >= 3);
    }
    // Released when it ended; left behind as a killed window leaves it, naming its process.
    QVERIFY(!QFile::exists(lockPath));
    lines[0] = QByteArray::number(pid);
    QFile left(lockPath);
    QVERIFY(left.open(QIODevice::WriteOnly));
    QVERIFY(left.write(lines.join('\n')) > 0);
    left.close();

    SingleWindow next(folder_->path(), place_->path());
    QVERIFY(!next.raisedAnother());
    int raised = 0;
    next.onRaise([&raised] { ++raised; });
    SingleWindow later(folder_->path(), place_->path());
    QVERIFY(later.raisedAnother());
    QTRY_COMPARE_WITH_TIMEOUT(raised, 1, 10000);
}

QTEST_MAIN(TestSingleWindow)
#include "tst_singlewindow.moc"
