// Names as the folder holds them: valid UTF-8 read as UTF-8, anything else as Windows-1252,
// and each name found on disk again under the bytes it was listed from.
#include <sys/stat.h>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "core/DiskNames.h"
#include "support/RawNames.h"

namespace {

// Plants files under exact bytes, then calls the name functions with QString text and checks which
// bytes they settle on. The tables cover decoding alone, the choice of a path on disk, and listing
// by wildcard; a last test opens and sizes a file whose name isn't UTF-8. The functions under test
// are called with a leading "::", because test slots of the same name would otherwise hide them.
// Folders with raw names live in RawDir, which clears them by bytes.
bool touch(const QByteArray& path, const QByteArray& bytes = "x") {
    return writeRawFile(path, bytes);
}

// A temporary folder that holds names Qt can't remove.
struct RawDir {
    QTemporaryDir dir;
    QByteArray bytes() const { return QFile::encodeName(dir.path()); }
    // The destructor's body runs before the member dir is destroyed, so the raw names are gone by
    // the time QTemporaryDir removes its folder.
    ~RawDir() { removeRawTree(bytes()); }
};

}  // namespace

class TestDiskNames : public QObject {
    Q_OBJECT
  private slots:
    void nameFromDisk_data();
    void nameFromDisk();
    void diskPath_data();
    void diskPath();
    void plainFileNames_data();
    void plainFileNames();
    void readsAndSizesAWindowsName();
};

void TestDiskNames::nameFromDisk_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("a.scp") << QStringLiteral("a.scp");
    QTest::newRow("utf-8") << QByteArray("ma\xc3\xa7\xc3\xa3.png") << QStringLiteral("maçã.png");
    QTest::newRow("windows-1252") << QByteArray("ma\xe7\xe3.png") << QStringLiteral("maçã.png");
    // 0x80, 0x96 and 0x94 are control characters in Latin-1 but printable in Windows-1252, so this
    // row tells the two encodings apart.
    QTest::newRow("euro and quotes") << QByteArray("\x80\x96x\x94") << QStringLiteral("€–x”");
    // Windows-1252 assigns nothing to 0x81. It becomes U+0081 instead of a replacement character,
    // so the byte isn't lost from the name.
    QTest::newRow("undefined byte kept")
        << QByteArray("a\x81.scp") << QStringLiteral("a\u0081.scp");
    // 0xC3 opens a two-byte UTF-8 sequence that never ends, so the bytes aren't valid UTF-8 and
    // are read as Windows-1252, where 0xC3 is Ã.
    QTest::newRow("truncated utf-8") << QByteArray("a\xc3") << QStringLiteral("aÃ");
}

void TestDiskNames::nameFromDisk() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(::nameFromDisk(bytes), text);
}

void TestDiskNames::diskPath_data() {
    QTest::addColumn<QList<QByteArray>>("onDisk");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("expected");
    const QString maca = QStringLiteral("maçã.png");
    QTest::newRow("utf-8 file") << QList<QByteArray>{"ma\xc3\xa7\xc3\xa3.png"} << maca
                                << QByteArray("ma\xc3\xa7\xc3\xa3.png");
    QTest::newRow("windows file") << QList<QByteArray>{"ma\xe7\xe3.png"} << maca
                                  << QByteArray("ma\xe7\xe3.png");
    // Both files read as the same text, so one must win: the UTF-8 one, even though the other was
    // created first.
    QTest::newRow("both: utf-8 first")
        << QList<QByteArray>{"ma\xe7\xe3.png", "ma\xc3\xa7\xc3\xa3.png"} << maca
        << QByteArray("ma\xc3\xa7\xc3\xa3.png");
    // With nothing on disk to match, the path is the one a new file would get.
    QTest::newRow("new file is utf-8")
        << QList<QByteArray>{} << maca << QByteArray("ma\xc3\xa7\xc3\xa3.png");
    // ж has no Windows-1252 byte. The file "?.png" is a trap: a conversion that puts "?" for what
    // it can't encode would find it and return the wrong file.
    QTest::newRow("outside windows-1252")
        << QList<QByteArray>{"?.png"} << QStringLiteral("ж.png") << QByteArray("\xd0\xb6.png");
    QTest::newRow("ascii") << QList<QByteArray>{"a.scp"} << QStringLiteral("a.scp")
                           << QByteArray("a.scp");
}

void TestDiskNames::diskPath() {
    QFETCH(QList<QByteArray>, onDisk);
    QFETCH(QString, name);
    QFETCH(QByteArray, expected);
    const RawDir raw;
    const QTemporaryDir& dir = raw.dir;
    const QByteArray folder = raw.bytes() + '/';
    for (const QByteArray& file : onDisk) {
        QVERIFY(touch(folder + file));
    }
    QCOMPARE(::diskPath(dir.path() + '/' + name), folder + expected);
}

void TestDiskNames::plainFileNames_data() {
    QTest::addColumn<QString>("wildcard");
    QTest::addColumn<bool>("withHidden");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("all") << QString() << false
                         << QStringList{"A.SCP",        "b.scp",    "c.png",
                                        "CAPÍTULO.scp", "maçã.png", "velho.scp.bak"};
    // The pattern covers the whole name, so "velho.scp.bak" stays out although it contains ".scp".
    QTest::newRow("scripts, case ignored")
        << QStringLiteral("*.scp") << false << QStringList{"A.SCP", "b.scp", "CAPÍTULO.scp"};
    QTest::newRow("pictures, pattern in capitals")
        << QStringLiteral("*.PNG") << false << QStringList{"c.png", "maçã.png"};
    QTest::newRow("a wildcard after the dot")
        << QStringLiteral("*.s?p") << false << QStringList{"A.SCP", "b.scp", "CAPÍTULO.scp"};
    // The class takes one letter and the last star takes the rest, so "velho.scp.bak" matches here
    // through ".scp.bak".
    QTest::newRow("a class after the dot")
        << QStringLiteral("*.[sp]*") << false
        << QStringList{"A.SCP", "b.scp", "c.png", "CAPÍTULO.scp", "maçã.png", "velho.scp.bak"};
    // "?" stands for exactly one character, which leaves out "CAPÍTULO.scp".
    QTest::newRow("question mark")
        << QStringLiteral("?.scp") << false << QStringList{"A.SCP", "b.scp"};
    // Case is ignored for accented letters too, and the match is made on the decoded text: the
    // file's name on disk holds the bytes 0xE7 and 0xE3.
    QTest::newRow("accented pattern")
        << QStringLiteral("MAÇÃ.*") << false << QStringList{"maçã.png"};
    QTest::newRow("hidden") << QStringLiteral("*.ini") << true << QStringList{".x.ini"};
    QTest::newRow("no hidden") << QStringLiteral("*.ini") << false << QStringList{};
}

void TestDiskNames::plainFileNames() {
    QFETCH(QString, wildcard);
    QFETCH(bool, withHidden);
    QFETCH(QStringList, expected);
    const RawDir raw;
    const QTemporaryDir& dir = raw.dir;
    const QByteArray folder = raw.bytes() + '/';
    for (const char* file : {"A.SCP", "b.scp", "c.png", "CAP\xcdTULO.scp", "ma\xe7\xe3.png",
                             ".x.ini", "velho.scp.bak"}) {
        QVERIFY(touch(folder + file));
    }
    // Never listed: a folder, a link (even to a plain file), a pipe.
    QVERIFY(::mkdir(folder + "d.scp", 0755) == 0);
    // The target is relative to the link's own folder, so the link does lead to the real "b.scp"
    // and isn't left out merely for being broken.
    QVERIFY(::symlink("b.scp", folder + "link.scp") == 0);
    QVERIFY(::mkfifo(folder + "pipe.scp", 0644) == 0);
    QStringList names = ::plainFileNames(dir.path() + '/', wildcard, withHidden);
    // Both lists are sorted alike, so the order of the listing isn't part of the check.
    names.sort();
    expected.sort();
    QCOMPARE(names, expected);
    // A folder that doesn't exist gives an empty list, the same as a folder without files.
    QVERIFY(::plainFileNames(dir.path() + QStringLiteral("/missing/")).isEmpty());
}

void TestDiskNames::readsAndSizesAWindowsName() {
    const RawDir raw;
    const QTemporaryDir& dir = raw.dir;
    QVERIFY(touch(raw.bytes() + "/CAP\xcdTULO.scp", "conteúdo"));
    const QString path = dir.path() + QStringLiteral("/CAPÍTULO.scp");
    QFile file;
    QVERIFY(::openForReading(file, path));
    QCOMPARE(file.readAll(), QByteArray("conteúdo"));
    // The size is in bytes, not characters: ú takes two in UTF-8, so the 8 letters make 9. sizeof
    // also counts the closing null, hence the - 1.
    QCOMPARE(::diskFileSize(path), qint64(sizeof("conteúdo") - 1));
    QVERIFY(::isPlainFile(path));
    QFile missing;
    QVERIFY(!::openForReading(missing, dir.path() + QStringLiteral("/nada.scp")));
    // -1 rather than 0 keeps a missing file apart from an empty one.
    QCOMPARE(::diskFileSize(dir.path() + QStringLiteral("/nada.scp")), qint64(-1));
}

QTEST_GUILESS_MAIN(TestDiskNames)
#include "tst_disknames_posix.moc"
