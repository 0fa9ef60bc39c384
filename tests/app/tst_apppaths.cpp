#include <QTest>

#include "app/AppPaths.h"
#include "app/ButtonFace.h"

// The program folder and name rules of start-up, and the caption centring rule.
class TestAppPaths : public QObject {
    Q_OBJECT
  private slots:
    void programFolderAndName_data();
    void programFolderAndName();
    void captionLeftDropsTheHalfPixelTowardZero_data();
    void captionLeftDropsTheHalfPixelTowardZero();
};

void TestAppPaths::programFolderAndName_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("name");
    QTest::newRow("usual") << "/opt/velmora/integrador.bin"
                           << "/opt/velmora/"
                           << "integrador";
    QTest::newRow("windows exe") << "C:\\Velmora\\Integrador.exe"
                                 << "C:\\Velmora\\"
                                 << "Integrador";
    QTest::newRow("last four dropped whatever they are") << "/a/programa"
                                                         << "/a/"
                                                         << "prog";
    QTest::newRow("five characters") << "/a/abcde"
                                     << "/a/"
                                     << "a";
    QTest::newRow("four characters") << "/a/abcd"
                                     << "/a/"
                                     << "";
    QTest::newRow("shorter") << "/a/ab"
                             << "/a/"
                             << "";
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

void TestAppPaths::captionLeftDropsTheHalfPixelTowardZero_data() {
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

QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_apppaths.moc"
