/*
 * Tests what a session does with an adventure kept in a local folder: choosing it, counting its
 * files and starting its game, along with ListFiles() and definitionsPath(). Before each row
 * init() builds a fresh temporary tree, a recording front end and a session, and the test lays out
 * its entries with make(). Results are read back from two places: the session's state, and what
 * the front end recorded as status line, view and shell calls. Counting and starting work on the
 * last choice, so the order of the calls matters. Rows whose names or links this system can't hold
 * are skipped through unmakeable().
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

#include "local/DefinitionsFile.h"
#include "local/ListFiles.h"
#include "session/Session.h"
#include "support/PlatformTraits.h"
#include "support/RecordingFrontEnd.h"
#include "support/ScopedProcessSettings.h"

namespace {

// The status texts are compared word for word, so a change of wording in the session has to be
// made here too.
const QString validText = QStringLiteral("Esta pasta contém um adventure válido!");
const QString invalidText = QStringLiteral("Esta pasta NÃO É um adventure válido!");
const QString noChoiceText = QStringLiteral("Não selecionou um adventure na pasta Velmora!!!");
const QString countedText = QStringLiteral("Adventure Velmora e espelho Trevanda!");

// Why `entries` can't be made on this system; empty when they can.
QString unmakeable(const QStringList& entries) {
    // Links are looked for by the same " -> " mark that make() splits on, so an entry with the
    // mark needs link support even if its names are plain.
    if (!makesSymbolicLinks() &&
        std::any_of(entries.begin(), entries.end(),
                    [](const QString& entry) { return entry.contains(QStringLiteral(" -> ")); })) {
        return QStringLiteral("no symbolic links here");
    }
    if (!folderCanHold(entries)) {
        return QStringLiteral("names differing in case only, or holding \"\\\", are one here");
    }
    return {};
}

// Entries under `root`: "a/b.txt" a file, "a/b/" a folder, "a/l.scp -> b.txt" a symbolic link.
void make(const QString& root, const QStringList& entries) {
    for (const QString& entry : entries) {
        // -1 when the entry has no arrow; then the whole entry is the path. Otherwise only what
        // stands left of the arrow is.
        const qsizetype arrow = entry.indexOf(QStringLiteral(" -> "));
        const QString path = root + QLatin1Char('/') + (arrow < 0 ? entry : entry.left(arrow));
        // The ending slash alone tells a folder from a file: "x.scp/" makes a folder named x.scp.
        if (path.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(path));
            continue;
        }
        // Neither opening a file nor making a link creates missing folders, so the parents come
        // first.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        if (arrow >= 0) {
            // The target is passed on as written, after the four characters of " -> ". A relative
            // one is resolved from the link's own folder: "app/Castelo/Castelo.ini -> real.txt"
            // leads to app/Castelo/real.txt.
            QVERIFY(QFile::link(entry.mid(arrow + 4), path));
            continue;
        }
        // Opening for writing is enough to create the file; it stays empty, since the tests go by
        // names and kinds, not by content.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

// Expected number of files of each kind. Pictures (png, gif, jpg) share one number, and so do
// sounds (wav, mp3, ogg). The tests fill it by position, so the order of the fields matters.
struct Counts {
    int scp, obj, img, som;
};

}  // namespace

class TestLocalAdventure : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void choose_data();
    void choose();
    void definitionsPathFollowsTheFile_data();
    void definitionsPathFollowsTheFile();
    void count_data();
    void count();
    void newChoiceKeepsCounts();
    void countAfterFolderRemoved();
    void countWithoutChoiceNeverListsWorkingFolder();
    void listFilesGivesBareNames();
    void listFilesTakesOneOfCaseTwins_data();
    void listFilesTakesOneOfCaseTwins();
    void startGame_data();
    void startGame();
    void startGameFindsProgramIgnoringCase_data();
    void startGameFindsProgramIgnoringCase();

  private:
    // Shares its name with the test slot but takes an argument and isn't a slot itself, so Qt Test
    // doesn't run it as a test.
    void choose(const QString& item) { adventure_->chooseFolder(item); }
    void verifyCounts(const Counts& counts);

    // Owns the tree on disk; replacing or destroying it removes the folder with all that the row
    // made in it.
    std::unique_ptr<QTemporaryDir> root_;
    QString appDir_;
    std::unique_ptr<RecordingFrontEnd> form_;
    // Declared after form_ so that it is destroyed first: the session works on that front end and
    // must not outlive it.
    std::unique_ptr<Session> adventure_;
    // Points into the session that adventure_ owns, so it has to be set anew whenever the session
    // is replaced.
    SessionState* state_ = nullptr;
};

// Qt Test calls this before each test function and each data row, so no choice, count or file
// carries over from one row to the next.
void TestLocalAdventure::init() {
    root_ = std::make_unique<QTemporaryDir>();
    QVERIFY(root_->isValid());
    // The program's folder sits one level down, so ".." has somewhere to lead.
    appDir_ = root_->filePath(QStringLiteral("app")) + QLatin1Char('/');
    QVERIFY(QDir().mkpath(appDir_));
    // The old session goes before the front end it refers to is replaced.
    adventure_.reset();
    form_ = std::make_unique<RecordingFrontEnd>();
    adventure_ = std::make_unique<Session>(*form_, *form_);
    state_ = &adventure_->state();
    // Paths are joined by plain concatenation, here and in the expected values, so the folder has
    // to end with a slash.
    state_->AppDir = appDir_;
}

// A folder N is valid when the program's folder holds N with a regular file N.ini in it, letter
// case of the file ignored. The odd items near the end come with a file exactly where plain
// joining of the names would lead, so they are refused for the name itself and not for want of a
// file.
void TestLocalAdventure::choose_data() {
    QTest::addColumn<QStringList>("entries");  // under the root; the program's folder is app/
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("valid");

    QTest::newRow("valid folder") << QStringList{"app/Castelo/Castelo.ini"}
                                  << QStringLiteral("Castelo") << true;
    QTest::newRow("name with blanks and accents")
        << QStringList{"app/Meu Castelo é/Meu Castelo é.ini"} << QStringLiteral("Meu Castelo é")
        << true;
    QTest::newRow("definitions file in other case")
        << QStringList{"app/Castelo/castelo.INI"} << QStringLiteral("Castelo") << true;
    QTest::newRow("subfolder named N.ini")
        << QStringList{"app/Castelo/Castelo.ini/"} << QStringLiteral("Castelo") << false;
    QTest::newRow("subfolder named N.ini in other case")
        << QStringList{"app/Castelo/CASTELO.INI/"} << QStringLiteral("Castelo") << false;
    QTest::newRow("definitions of another name")
        << QStringList{"app/Castelo/Outro.ini"} << QStringLiteral("Castelo") << false;
    QTest::newRow("longer extension")
        << QStringList{"app/Castelo/Castelo.inix"} << QStringLiteral("Castelo") << false;
    QTest::newRow("no such folder") << QStringList{} << QStringLiteral("Castelo") << false;
    QTest::newRow("folder outside the program's folder")
        << QStringList{"Castelo/Castelo.ini"} << QStringLiteral("Castelo") << false;
    // The link leads to a regular file that exists, so what is refused here is the link as such.
    QTest::newRow("definitions file is a symbolic link")
        << QStringList{"app/Castelo/real.txt", "app/Castelo/Castelo.ini -> real.txt"}
        << QStringLiteral("Castelo") << false;
    QTest::newRow("root item") << QStringList{} << QStringLiteral("/") << false;
    // Joined plainly, an empty name gives app//.ini, which is the file made here.
    QTest::newRow("empty item") << QStringList{"app/.ini"} << QString() << false;
    QTest::newRow("dot") << QStringList{"app/..ini"} << QStringLiteral(".") << false;
    // Joined plainly this gives app/../...ini, the file made in the root, one level above the
    // program's folder.
    QTest::newRow("dot dot") << QStringList{"...ini"} << QStringLiteral("..") << false;
    // The file is where joining leads, app/sub/C/sub/C.ini, yet an item has to be one plain name
    // and not a path.
    QTest::newRow("name with a slash")
        << QStringList{"app/sub/C/sub/C.ini"} << QStringLiteral("sub/C") << false;
    // On Linux a backslash is an ordinary character in a name, so this folder really exists there
    // and is still refused.
    QTest::newRow("name with a backslash")
        << QStringList{"app/s\\C/s\\C.ini"} << QStringLiteral("s\\C") << false;
}

void TestLocalAdventure::choose() {
    QFETCH(QStringList, entries);
    QFETCH(QString, item);
    QFETCH(bool, valid);
    if (const QString why = unmakeable(entries); !why.isEmpty()) {
        QSKIP(qPrintable(why));
    }
    make(root_->path(), entries + QStringList{"app/Antes/Antes.ini"});

    // Every row starts from a valid choice, so an invalid one must clear it.
    choose(QStringLiteral("Antes"));
    QCOMPARE(state_->localName, std::optional<QString>(QStringLiteral("Antes")));
    QVERIFY(state_->countingOffered);

    choose(item);
    QCOMPARE(form_->status, valid ? validText : invalidText);
    // After an invalid choice the optional holds an empty name; it doesn't go back to having no
    // value.
    QCOMPARE(state_->localName, std::optional<QString>(valid ? item : QString()));
    QCOMPARE(state_->AdvName, valid ? item : QString());
    QCOMPARE(state_->AdvDir, valid ? appDir_ + item + QLatin1Char('/') : QString());
    QCOMPARE(state_->countingOffered, valid);
    // Choosing never counts.
    QVERIFY(!state_->localCounts.contains(FileKind::Scripts));
    // Only counting brings up a view; verifyCounts() looks for it.
    QVERIFY(!form_->view);
}

// The second column is the bare name expected at the end of the path. An exact match wins, then
// one in another case; with neither, the path is still given, with the name a new file would get.
void TestLocalAdventure::definitionsPathFollowsTheFile_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("expected");
    QTest::newRow("exact name") << QStringList{"app/C/C.ini"} << QStringLiteral("C.ini");
    QTest::newRow("exact name wins over other case")
        << QStringList{"app/C/c.INI", "app/C/C.ini"} << QStringLiteral("C.ini");
    QTest::newRow("other case") << QStringList{"app/C/c.INI"} << QStringLiteral("c.INI");
    QTest::newRow("none: the name a download creates")
        << QStringList{"app/C/x.ini", "app/C/c.ini.bak"} << QStringLiteral("C.ini");
}

void TestLocalAdventure::definitionsPathFollowsTheFile() {
    QFETCH(QStringList, entries);
    QFETCH(QString, expected);
    if (const QString why = unmakeable(entries); !why.isEmpty()) {
        QSKIP(qPrintable(why));
    }
    make(root_->path(), entries);
    // The file's own name; where letter case doesn't tell names apart, any name of it.
    const QString found = definitionsPath(appDir_ + QStringLiteral("C/"), QStringLiteral("C"));
    const QString wanted = appDir_ + QStringLiteral("C/") + expected;
    // Where the system takes C.ini and c.INI for one file, either spelling is right, so both sides
    // are lowered before they are compared.
    QCOMPARE(namesAsLinuxHasThem() ? found : found.toLower(),
             namesAsLinuxHasThem() ? wanted : wanted.toLower());
}

// Checks the whole result of a count. The view and the status line matter most when all numbers
// are zero: they show that the count ran and didn't just leave the state untouched.
void TestLocalAdventure::verifyCounts(const Counts& counts) {
    QCOMPARE(form_->view, View::Transfer);
    QCOMPARE(state_->localCounts.value(FileKind::Scripts), counts.scp);
    QCOMPARE(state_->localCounts.value(FileKind::Objects), counts.obj);
    QCOMPARE(state_->localCounts.value(FileKind::Pictures), counts.img);
    QCOMPARE(state_->localCounts.value(FileKind::Sounds), counts.som);
    QCOMPARE(state_->LocalTotal, counts.scp + counts.obj + counts.img + counts.som);
    QCOMPARE(form_->status, countedText);
}

// Each row lists the files, then the numbers for scripts, objects, pictures and sounds, then the
// names left from the last pattern listed. In the row with case twins the three spellings of
// abertura count as one and sala as another, which makes 2 scripts; the remaining pairs give 1
// each, and SOM.OGG is the spelling kept.
void TestLocalAdventure::count_data() {
    QTest::addColumn<QStringList>("files");  // inside the adventure folder A
    QTest::addColumn<int>("scp");
    QTest::addColumn<int>("obj");
    QTest::addColumn<int>("img");
    QTest::addColumn<int>("som");
    QTest::addColumn<QStringList>("lastListing");  // the "*.ogg" files, left in lsFiles

    QTest::newRow("no known files")
        << QStringList{"A.ini", "A.exe", "leia.txt", "x.bmp"} << 0 << 0 << 0 << 0 << QStringList{};
    // Pictures are one png, one gif and two jpg, 4 in all; sounds are one wav, one mp3 and two
    // ogg, also 4. A.ini belongs to no kind.
    QTest::newRow("every kind") << QStringList{"a.scp", "b.scp", "c.obj", "d.png", "e.gif", "f.jpg",
                                               "g.jpg", "h.wav", "i.mp3", "j.ogg", "k.ogg", "A.ini"}
                                << 2 << 1 << 4 << 4 << QStringList{"j.ogg", "k.ogg"};
    QTest::newRow("upper-case extensions counted")
        << QStringList{"A.SCP", "b.Obj", "c.PNG", "d.Gif", "e.JPG", "f.WAV", "g.Mp3", "h.OGG"} << 1
        << 1 << 3 << 3 << QStringList{"h.OGG"};
    QTest::newRow("hidden files not counted")
        << QStringList{".a.scp", ".b.png", ".c.ogg", "d.scp"} << 1 << 0 << 0 << 0 << QStringList{};
    QTest::newRow("subfolders not counted")
        << QStringList{"x.scp/", "y.png/", "z.ogg/"} << 0 << 0 << 0 << 0 << QStringList{};
    // real.txt is of no counted kind itself, so any number above zero would have to come from a
    // link. The last link leads to a folder.
    QTest::newRow("symbolic links not counted")
        << QStringList{"real.txt", "l.scp -> real.txt", "m.ogg -> real.txt", "n.png -> /etc"} << 0
        << 0 << 0 << 0 << QStringList{};
    // The extension has to match in full: jpeg is not taken for jpg, and a file named just "scp"
    // has no extension at all.
    QTest::newRow("longer or other extensions not counted")
        << QStringList{"a.scpx", "a.scp.bak", "b.jpeg", "c.oggg", "scp", "d.ob"} << 0 << 0 << 0 << 0
        << QStringList{};
    QTest::newRow("files in subfolders not counted")
        << QStringList{"sub/a.scp", "sub/b.ogg"} << 0 << 0 << 0 << 0 << QStringList{};
    // Made on Linux; on Windows each group would be one file.
    QTest::newRow("names differing only in case counted once")
        << QStringList{"ABERTURA.SCP", "abertura.scp", "Abertura.Scp", "sala.scp", "FOTO.PNG",
                       "foto.png",     "som.ogg",      "SOM.OGG",      "SÃO.OBJ",  "são.obj"}
        << 2 << 1 << 1 << 1 << QStringList{"SOM.OGG"};
}

void TestLocalAdventure::count() {
    QFETCH(QStringList, files);
    QFETCH(int, scp);
    QFETCH(int, obj);
    QFETCH(int, img);
    QFETCH(int, som);
    QFETCH(QStringList, lastListing);
    if (const QString why = unmakeable(files); !why.isEmpty()) {
        QSKIP(qPrintable(why));
    }
    // Without the definitions file the choice would be refused and nothing would be counted.
    make(appDir_, {QStringLiteral("A/A.ini")});
    make(appDir_ + QStringLiteral("A"), files);
    choose(QStringLiteral("A"));
    QCOMPARE(form_->status, validText);

    adventure_->countLocal();
    verifyCounts({scp, obj, img, som});
    // Sorted on a copy, so the row doesn't depend on the order in which the folder was listed.
    QStringList listed = state_->lsFiles;
    listed.sort();
    QCOMPARE(listed, lastListing);
}

// Choosing B leaves the numbers of A standing, 2 scripts and 1 sound, 3 in total, until
// countLocal() runs again and replaces every one of them, also with zeros.
void TestLocalAdventure::newChoiceKeepsCounts() {
    make(appDir_, {"A/A.ini", "A/1.scp", "A/2.scp", "A/3.ogg", "B/B.ini"});
    choose(QStringLiteral("A"));
    adventure_->countLocal();
    verifyCounts({2, 0, 0, 1});

    choose(QStringLiteral("B"));
    QCOMPARE(state_->localName, std::optional<QString>(QStringLiteral("B")));
    QCOMPARE(state_->localCounts.value(FileKind::Scripts), 2);
    QCOMPARE(state_->localCounts.value(FileKind::Sounds), 1);
    QCOMPARE(state_->LocalTotal, 3);

    adventure_->countLocal();
    verifyCounts({0, 0, 0, 0});
}

// The choice outlives its folder: counting again finds nothing, raises no error and must not keep
// the earlier ones.
void TestLocalAdventure::countAfterFolderRemoved() {
    make(appDir_, {"A/A.ini", "A/1.scp", "A/2.obj", "A/3.png", "A/4.wav"});
    choose(QStringLiteral("A"));
    adventure_->countLocal();
    verifyCounts({1, 1, 1, 1});
    QVERIFY(QDir(appDir_ + QStringLiteral("A")).removeRecursively());
    adventure_->countLocal();
    verifyCounts({0, 0, 0, 0});
}

// With AdvDir empty, a pattern such as "*.scp" has no folder in front and would be looked up in
// the working folder. That folder is therefore filled with one file of each kind, so a listing
// made there would show as a count of 1.
void TestLocalAdventure::countWithoutChoiceNeverListsWorkingFolder() {
    make(appDir_, {"1.scp", "2.obj", "3.png", "4.wav", "A/A.ini"});
    {
        ScopedProcessSettings settings;
        QVERIFY(settings.setCurrentFolder(appDir_));
        choose(QStringLiteral("nada"));  // an invalid choice empties AdvDir
        adventure_->countLocal();
    }
    verifyCounts({0, 0, 0, 0});
    QVERIFY(ListFiles(QStringLiteral("*.scp")).isEmpty());
}

// Names come without their folder and the extension matches in any letter case. A folder that is
// missing, one without a match and a path that runs through a file each give an empty list.
void TestLocalAdventure::listFilesGivesBareNames() {
    make(appDir_, {"d/b.scp", "d/a.SCP", "d/c.txt"});
    QStringList names = ListFiles(appDir_ + QStringLiteral("d/*.scp"));
    names.sort();
    QCOMPARE(names, (QStringList{"a.SCP", "b.scp"}));
    QCOMPARE(ListFiles(appDir_ + QStringLiteral("absent/*.scp")), QStringList{});
    QCOMPARE(ListFiles(appDir_ + QStringLiteral("d/*.obj")), QStringList{});
    // d/c.txt is a file, so it can't be listed as a folder.
    QCOMPARE(ListFiles(appDir_ + QStringLiteral("d/c.txt/*.scp")), QStringList{});
}

// Of names that differ only in letter case, the first in code-point order is kept, and capitals
// come before small letters there. Of sala, Sala and SALA, the last wins: its S comes before s,
// and its second letter A before the a of Sala.
void TestLocalAdventure::listFilesTakesOneOfCaseTwins_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("one name") << QStringList{"a.scp"} << QStringList{"a.scp"};
    QTest::newRow("capitals first") << QStringList{"a.scp", "A.SCP"} << QStringList{"A.SCP"};
    QTest::newRow("extension in capitals first")
        << QStringList{"a.scp", "a.SCP"} << QStringList{"a.SCP"};
    QTest::newRow("three of one, two of another")
        << QStringList{"sala.scp", "Sala.scp", "SALA.scp", "b.scp", "B.scp"}
        << QStringList{"B.scp", "SALA.scp"};
    // Letter case is ignored beyond ASCII too: Ç and ç, Ã and ã have to count as the same letter.
    QTest::newRow("accented") << QStringList{"ação.scp", "AÇÃO.SCP"} << QStringList{"AÇÃO.SCP"};
    QTest::newRow("different names kept")
        << QStringList{"sala.scp", "salas.scp"} << QStringList{"sala.scp", "salas.scp"};
}

// Whatever order the folder lists them in, the same one of the twins is taken.
void TestLocalAdventure::listFilesTakesOneOfCaseTwins() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, listed);
    if (const QString why = unmakeable(files); !why.isEmpty()) {
        QSKIP(qPrintable(why));
    }
    make(appDir_ + QStringLiteral("d"), files);
    QStringList names = ListFiles(appDir_ + QStringLiteral("d/*.scp"));
    names.sort();
    QCOMPARE(names, listed);
}

// The choices are made in order before the game is started, and only the last one decides. An
// invalid one clears an earlier valid one, so "A" followed by "nada" starts nothing.
void TestLocalAdventure::startGame_data() {
    QTest::addColumn<QStringList>("choices");  // folder list clicks before the game button
    QTest::addColumn<QString>("target");       // under the program's folder; empty: none
    QTest::newRow("nothing chosen yet") << QStringList{} << QString();
    QTest::newRow("after an invalid choice") << QStringList{"nada"} << QString();
    QTest::newRow("valid choice") << QStringList{"A"} << QStringLiteral("A/A.exe");
    QTest::newRow("last choice counts") << QStringList{"A", "B"} << QStringLiteral("B/B.exe");
    QTest::newRow("valid then invalid") << QStringList{"A", "nada"} << QString();
}

void TestLocalAdventure::startGame() {
    QFETCH(QStringList, choices);
    QFETCH(QString, target);
    // B's definitions file is in another case on purpose: the folder is still valid, and the
    // program is B.exe.
    make(appDir_, {"A/A.ini", "A/A.exe", "B/b.ini", "B/B.exe"});
    for (const QString& item : choices) {
        choose(item);
    }
    // Choosing wrote its own verdict here; cleared, the line holds only what startGame() says.
    form_->status = QString();
    adventure_->startGame();
    if (target.isEmpty()) {
        QCOMPARE(form_->status, noChoiceText);
        QVERIFY(form_->shellCalls.isEmpty());
        return;
    }
    // A start that works says nothing; the one shell call is the whole result.
    QCOMPARE(form_->status, QString());
    QCOMPARE(form_->shellCalls.size(), 1);
    QCOMPARE(form_->shellCalls[0].first, appDir_ + target);
    QCOMPARE(form_->shellCalls[0].second, QString());
}

void TestLocalAdventure::startGameFindsProgramIgnoringCase_data() {
    QTest::addColumn<QStringList>("files");  // in the adventure folder A besides A.ini
    QTest::addColumn<QString>("program");    // what the shell is asked to open, in A; empty: none
    QTest::newRow("same case") << QStringList{"A.exe"} << QStringLiteral("A.exe");
    QTest::newRow("made on Windows") << QStringList{"A.EXE"} << QStringLiteral("A.EXE");
    QTest::newRow("name in other case") << QStringList{"a.Exe"} << QStringLiteral("a.Exe");
    // Compared by code point, capital E comes before e and capital A before a, so the order is
    // A.EXE, A.exe, a.exe. The first is taken even though A.exe is the usual spelling.
    QTest::newRow("two: the first in code-point order")
        << QStringList{"a.exe", "A.EXE", "A.exe"} << QStringLiteral("A.EXE");
    QTest::newRow("none") << QStringList{} << QString();
    // The name matches, but only a file counts as the program.
    QTest::newRow("a folder is no program") << QStringList{"A.EXE/"} << QString();
    QTest::newRow("another program") << QStringList{"B.EXE"} << QString();
}

void TestLocalAdventure::startGameFindsProgramIgnoringCase() {
    QFETCH(QStringList, files);
    QFETCH(QString, program);
    if (const QString why = unmakeable(files); !why.isEmpty()) {
        QSKIP(qPrintable(why));
    }
    // Keeps the choice valid in every row, so a missing program is reported as such and not as a
    // missing choice.
    make(appDir_, {QStringLiteral("A/A.ini")});
    make(appDir_ + QStringLiteral("A"), files);
    choose(QStringLiteral("A"));
    form_->status = QString();
    adventure_->startGame();
    if (program.isEmpty()) {
        // Said where the user looks, not left to the opener's own complaint.
        QCOMPARE(form_->status,
                 QStringLiteral("O programa do jogo, A.exe, não está na pasta do adventure!"));
        QVERIFY(form_->shellCalls.isEmpty());
        return;
    }
    QCOMPARE(form_->status, QString());
    QCOMPARE(form_->shellCalls.size(), 1);
    // The path carries the file's spelling on disk, not the one built from the adventure's name,
    // since on Linux only the former would open.
    QCOMPARE(form_->shellCalls[0].first, appDir_ + QStringLiteral("A/") + program);
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc output is included after
// it because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestLocalAdventure)
#include "tst_localadventure.moc"
