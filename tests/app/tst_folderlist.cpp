/*
 * Checks a folder list widget against a real folder tree on disk. Before each test the fixture
 * sets the locale, builds a small tree in a temporary folder and makes that tree the process's
 * current folder, so a list built afterwards starts there. The tests then compare the item texts,
 * the folder the list holds, the process's current folder and the signals recorded by a spy, after
 * building the list or after mouse and key events.
 */
#include <QDir>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/FolderList.h"
#include "support/PlatformTraits.h"
#include "support/ScopedProcessSettings.h"

// The local folder list: its items, moving into a folder, and which selections are reported.
class TestFolderList : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void listsRootPathAndSortedSubfolders();
    void accentedFoldersSortAmongTheirLetters_data();
    void accentedFoldersSortAmongTheirLetters();
    void doubleClickMovesIntoTheFolderWithoutReportingIt();
    void otherButtonsNeitherSelectNorMoveIn_data();
    void otherButtonsNeitherSelectNorMoveIn();
    void keyboardSelectionIsReportedAndEnterMovesIn();

  private:
    QStringList items(const FolderList& list) const;
    QPoint centreOf(FolderList& list, const QString& text) const;

    // Held by pointer so that init() can build a fresh pair for each test function and data row,
    // and cleanup() can choose the order in which they go.
    std::unique_ptr<ScopedProcessSettings> settings_;
    std::unique_ptr<QTemporaryDir> dir_;
    QString root_;
};

// Leaves three visible folders in the root, Alfa, beta and gama, with delta inside gama. The dot
// folder and the plain file are there to be left out of the list.
void TestFolderList::init() {
    settings_ = std::make_unique<ScopedProcessSettings>();
    // Subfolders sort in the user's locale: fix a Portuguese one.
    settings_->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    dir_ = std::make_unique<QTemporaryDir>();
    // The canonical path has symbolic links resolved. The tests compare it with
    // QDir::currentPath(), which could differ from it if the temporary path went through a link.
    root_ = QDir(dir_->path()).canonicalPath();
    QDir root(root_);
    for (const char* folder : {"beta", "Alfa", "gama/delta", ".oculta"}) {
        QVERIFY(root.mkpath(QLatin1String(folder)));
    }
    QFile plain(root.filePath(QStringLiteral("arquivo.ini")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    QVERIFY(settings_->setCurrentFolder(root_));
}

void TestFolderList::cleanup() {
    // The process settings go before the folder they point at is removed.
    settings_.reset();
    dir_.reset();
}

QStringList TestFolderList::items(const FolderList& list) const {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i) {
        texts << list.item(i)->text();
    }
    return texts;
}

// Gives a point in viewport coordinates, which is where the mouse events are sent. Path parts are
// listed above the subfolders, so the last match is the subfolder even if a parent has the same
// name. With no match the point is null, and callers must check that, since (0, 0) would hit
// another row.
QPoint TestFolderList::centreOf(FolderList& list, const QString& text) const {
    const QList<QListWidgetItem*> found = list.findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? QPoint() : list.visualItemRect(found.last()).center();
}

void TestFolderList::listsRootPathAndSortedSubfolders() {
    FolderList list;
    QStringList expected{QStringLiteral("/")};
    // A root of /tmp/x gives the items "/", "tmp" and "x", followed by the three subfolders.
    expected << root_.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    expected << QStringLiteral("Alfa") << QStringLiteral("beta") << QStringLiteral("gama");
    QCOMPARE(items(list), expected);
    QCOMPARE(list.folder(), root_);
    // The folder shown is the selected item.
    QCOMPARE(list.currentItem()->text(), QDir(root_).dirName());
}

void TestFolderList::accentedFoldersSortAmongTheirLetters_data() {
    // The same order with the user's language and without any.
    QTest::addColumn<QString>("locale");
    for (const char* locale : {"pt_BR.UTF-8", "C.UTF-8", "C", "POSIX"}) {
        QTest::newRow(locale) << QString::fromLatin1(locale);
    }
}

void TestFolderList::accentedFoldersSortAmongTheirLetters() {
    QFETCH(QString, locale);
    // Replaces the locale from init(), and must come before the list is built and sorted.
    settings_->setLocale(QLocale(locale));
    QDir root(root_);
    if (!folderCanHold({QStringLiteral("Alfa"), QStringLiteral("ALFA")})) {
        QSKIP("names differing in case only are one folder here");
    }
    for (const char* folder : {"Zebra", "Ônix", "índio", "Águia", "orca", "Igreja", "ALFA"}) {
        QVERIFY(root.mkdir(QString::fromUtf8(folder)));
    }
    FolderList list;
    // Drops the path items: with "/", "tmp", "x" in front, the index is 2 and the subfolders start
    // at 3.
    const QStringList shown = items(list).mid(items(list).indexOf(QDir(root_).dirName()) + 1);
    const QStringList expected{"Águia",  "ALFA",  "Alfa", "beta", "gama",
                               "Igreja", "índio", "Ônix", "orca", "Zebra"};
    QCOMPARE(shown, expected);
}

void TestFolderList::doubleClickMovesIntoTheFolderWithoutReportingIt() {
    FolderList list;
    list.resize(246, 440);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy chosen(&list, &FolderList::chosen);
    const QPoint at = centreOf(list, QStringLiteral("gama"));
    QVERIFY(!at.isNull());

    // The single click selects and reports gama. The double-click event that follows moves in and
    // must add no second signal, although gama is again the current item in the new listing.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);

    QCOMPARE(QDir::currentPath(), root_ + QStringLiteral("/gama"));
    QCOMPARE(list.folder(), root_ + QStringLiteral("/gama"));
    QCOMPARE(items(list).last(), QStringLiteral("delta"));
    QCOMPARE(list.currentItem()->text(), QStringLiteral("gama"));
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().first().toString(), QStringLiteral("gama"));
}

void TestFolderList::otherButtonsNeitherSelectNorMoveIn_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void TestFolderList::otherButtonsNeitherSelectNorMoveIn() {
    QFETCH(Qt::MouseButton, button);
    FolderList list;
    list.resize(246, 440);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy chosen(&list, &FolderList::chosen);
    const QPoint at = centreOf(list, QStringLiteral("gama"));
    QVERIFY(!at.isNull());

    QTest::mousePress(list.viewport(), button, {}, at);
    QTest::mouseRelease(list.viewport(), button, {}, at);
    // For a widget this sends the double-click event alone, so the release is sent separately.
    QTest::mouseDClick(list.viewport(), button, {}, at);
    QTest::mouseRelease(list.viewport(), button, {}, at);

    QCOMPARE(QDir::currentPath(), root_);
    QCOMPARE(list.folder(), root_);
    QCOMPARE(list.currentItem()->text(), QDir(root_).dirName());
    QCOMPARE(chosen.count(), 0);
}

void TestFolderList::keyboardSelectionIsReportedAndEnterMovesIn() {
    FolderList list;
    list.resize(246, 440);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setFocus();
    QSignalSpy chosen(&list, &FolderList::chosen);

    // The selection starts on the root folder's own item, the last of the path, so one step down
    // reaches Alfa.
    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.last().first().toString(), QStringLiteral("Alfa"));
    QTest::keyClick(&list, Qt::Key_Return);
    QCOMPARE(QDir::currentPath(), root_ + QStringLiteral("/Alfa"));
    QCOMPARE(chosen.count(), 1);
    // Inside Alfa the current item is Alfa, with its parent just above it.
    QTest::keyClick(&list, Qt::Key_Up);
    QCOMPARE(chosen.count(), 2);
    QCOMPARE(chosen.last().first().toString(), QDir(root_).dirName());
}

QTEST_MAIN(TestFolderList)
#include "tst_folderlist.moc"
