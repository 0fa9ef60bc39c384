/*
 * Tests the start-up helpers that split the program path and take over an earlier settings file,
 * and the arithmetic that centres a caption. The path and caption tests compare plain return
 * values. The settings test sets up a temporary folder for each row, runs the takeover once and
 * then looks at both files, the warning and everything else left in the folder.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/AppPaths.h"
#include "app/ButtonFace.h"

// The program folder and name rules of start-up, the earlier settings file taken over once,
// and the caption centring rule.
class TestAppPaths : public QObject {
    Q_OBJECT
  private slots:
    void programFolderAndName_data();
    void programFolderAndName();
    void earlierSettingsAdopted_data();
    void earlierSettingsAdopted();
    void captionLeftDropsTheHalfPixelTowardZero_data();
    void captionLeftDropsTheHalfPixelTowardZero();
};

// Together the rows pin down the extension rule: a dot and three letters at the end come off, so
// "x.exe" gives "x", while "run.v10" and "run.html" stay whole. The folder keeps its last
// separator, so a file name can be appended directly.
void TestAppPaths::programFolderAndName_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("name");
    QTest::newRow("usual") << "/opt/velmora/integrador.bin"
                           << "/opt/velmora/"
                           << "integrador";
    // Backslashes count as separators on whatever platform the test runs.
    QTest::newRow("windows exe") << "C:\\Velmora\\Integrador.exe"
                                 << "C:\\Velmora\\"
                                 << "Integrador";
    QTest::newRow("installed, no extension") << "/usr/bin/integrador"
                                             << "/usr/bin/"
                                             << "integrador";
    QTest::newRow("short name with extension") << "/a/x.exe"
                                               << "/a/"
                                               << "x";
    QTest::newRow("four characters, no dot") << "/a/abcd"
                                             << "/a/"
                                             << "abcd";
    QTest::newRow("shorter") << "/a/ab"
                             << "/a/"
                             << "ab";
    // Taking the extension off would leave an empty name, so the name stays as it is.
    QTest::newRow("extension alone") << "/a/.exe"
                                     << "/a/"
                                     << ".exe";
    QTest::newRow("dot but digits") << "/a/run.v10"
                                    << "/a/"
                                    << "run.v10";
    QTest::newRow("four-letter extension") << "/a/run.html"
                                           << "/a/"
                                           << "run.html";
    QTest::newRow("dot one place early") << "/a/integra.dor9"
                                         << "/a/"
                                         << "integra.dor9";
    QTest::newRow("no folder") << "integrador.bin"
                               << ""
                               << "integrador";
    QTest::newRow("dots in folder") << "/x.y.z/run.bin"
                                    << "/x.y.z/"
                                    << "run";
}

void TestAppPaths::programFolderAndName() {
    QFETCH(QString, path);
    QFETCH(QString, dir);
    QFETCH(QString, name);
    QCOMPARE(appDirOf(path), dir);
    QCOMPARE(appNameOf(path), name);
}

namespace {

// A missing file gives the marker that the data rows use, so one comparison covers both content
// and absence. An existing empty file gives empty bytes instead. A folder can't be opened for
// reading and also gives the marker.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

void put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace

void TestAppPaths::earlierSettingsAdopted_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QByteArray>("earlier");  // "(none)": no integr.ini; "(dir)": a folder
    QTest::addColumn<QByteArray>("current");  // "(none)": no integrador.ini
    QTest::addColumn<QByteArray>("after");    // integrador.ini afterwards
    QTest::addColumn<bool>("warned");

    // The name stands on the third line and the other lines are empty.
    const QByteArray old("\r\n\r\nfulano\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    const QByteArray none("(none)");
    QTest::newRow("earlier file only: copied") << "integrador" << old << none << old << false;
    QTest::newRow("both: the current one wins")
        << "integrador" << old << QByteArray("\r\nnovo\r\n") << QByteArray("\r\nnovo\r\n") << false;
    QTest::newRow("neither: nothing made") << "integrador" << none << none << none << false;
    // The expected result is empty bytes and not "(none)", so the new file must exist even though
    // it holds nothing.
    QTest::newRow("empty earlier file: copied empty")
        << "integrador" << QByteArray() << none << QByteArray() << false;
    QTest::newRow("earlier name is a folder")
        << "integrador" << QByteArray("(dir)") << none << none << false;
    // Two mebibytes, 2097152 bytes, are refused: nothing is copied, and this is the one row that
    // expects a warning.
    QTest::newRow("earlier file far too big")
        << "integrador" << QByteArray(2 * 1024 * 1024, 'x') << none << none << true;
    // Both rules name integrador.bin's file integrador.ini: an integr.ini is not its own.
    QTest::newRow("same name by both rules") << "integrador.bin" << old << none << none << false;
    QTest::newRow("Windows's program: same name by both rules")
        << "Integrador.exe" << old << none << none << false;
}

void TestAppPaths::earlierSettingsAdopted() {
    QFETCH(QString, program);
    QFETCH(QByteArray, earlier);
    QFETCH(QByteArray, current);
    QFETCH(QByteArray, after);
    QFETCH(bool, warned);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString earlierPath = dir.filePath(QStringLiteral("integr.ini"));
    const QString currentPath = dir.filePath(QStringLiteral("integrador.ini"));
    if (earlier == "(dir)") {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("integr.ini")));
    } else if (earlier != "(none)") {
        put(earlierPath, earlier);
    }
    if (current != "(none)") {
        put(currentPath, current);
    }

    // Only the path is passed on; no program file exists in the folder, and the takeover must work
    // without one.
    const QString warning = adoptEarlierSettings(dir.filePath(program));

    QCOMPARE(!warning.isEmpty(), warned);
    QCOMPARE(contentOf(currentPath), after);
    if (earlier != "(none)" && earlier != "(dir)") {
        // The takeover copies: the earlier file must remain with the same bytes, also when it was
        // refused or ignored.
        QCOMPARE(contentOf(earlierPath), earlier);
    }
    // Nothing but the two names is ever made in the folder.
    for (const QString& entry :
         QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // Hidden entries are listed too, so a leftover temporary file with a leading dot would
        // fail here.
        QVERIFY2(entry == QLatin1String("integr.ini") || entry == QLatin1String("integrador.ini"),
                 qPrintable(entry));
    }
}

void TestAppPaths::captionLeftDropsTheHalfPixelTowardZero_data() {
    // The expected value is (90 - textWidth) / 2 in integer division, which cuts toward zero. A
    // width of 51 gives 39 / 2 = 19, 91 gives -1 / 2 = 0 and 93 gives -3 / 2 = -1. Rounding down
    // would give -1 and -2 for the last two.
    QTest::addColumn<int>("textWidth");
    QTest::addColumn<int>("left");
    QTest::newRow("odd remainder") << 51 << 19;
    QTest::newRow("even remainder") << 50 << 20;
    QTest::newRow("exact fit") << 90 << 0;
    QTest::newRow("one too wide") << 91 << 0;
    QTest::newRow("three too wide") << 93 << -1;
    QTest::newRow("four too wide") << 94 << -2;
    QTest::newRow("empty caption") << 0 << 45;
}

void TestAppPaths::captionLeftDropsTheHalfPixelTowardZero() {
    QFETCH(int, textWidth);
    QFETCH(int, left);
    QCOMPARE(captionLeft(90, textWidth), left);
}

// No test here opens a window, so a core application object is enough and no display is needed.
QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_apppaths.moc"
