// Names as a Windows folder holds them: UTF-16 text, listed and stamped as they are; folders
// and links are never plain files.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "core/DiskNames.h"

namespace {

// Creates files through Qt in a temporary folder, then checks that listing, sizing, stamping,
// opening and the plain-file test agree about them. Folders and links must be refused by each
// function tried on them, and a missing file has its own failure value in each. Links are made
// through the Win32 API and only where the system allows it, so that part may be skipped. The
// functions under test carry a leading "::", since a slot named plainFileNames would otherwise
// hide the function.
bool touch(const QString& path, const QByteArray& bytes = "x") {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A symbolic link as Windows makes it (a reparse point), to a plain file; false where the
// system makes none (Wine may answer success and make nothing).
bool linkTo(const QString& link, const QString& target) {
    const std::wstring name = QDir::toNativeSeparators(link).toStdWString();
    // The result is ignored because the attributes read next settle whether a link was made. The
    // flag lets a process without administrator rights make one where the system permits it.
    CreateSymbolicLinkW(name.c_str(), QDir::toNativeSeparators(target).toStdWString().c_str(),
                        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    // GetFileAttributesW describes the link itself, not its target. The failure value has every
    // bit set, so it must be ruled out first or the reparse bit would seem present.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

class TestDiskNamesWin : public QObject {
    Q_OBJECT
  private slots:
    void plainFileNames_data();
    void plainFileNames();
    void linksAndFoldersAreNotPlain();
    void stampsAnAccentedName();
    void missingFile();
};

void TestDiskNamesWin::plainFileNames_data() {
    QTest::addColumn<QString>("wildcard");
    QTest::addColumn<bool>("withHidden");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("all") << QString() << false
                         << QStringList{"A.SCP",        "b.scp",    "c.png",
                                        "CAPÍTULO.scp", "maçã.png", "velho.scp.bak"};
    QTest::newRow("scripts, case ignored")
        << QStringLiteral("*.scp") << false << QStringList{"A.SCP", "b.scp", "CAPÍTULO.scp"};
    QTest::newRow("pictures, pattern in capitals")
        << QStringLiteral("*.PNG") << false << QStringList{"c.png", "maçã.png"};
    QTest::newRow("question mark")
        << QStringLiteral("?.scp") << false << QStringList{"A.SCP", "b.scp"};
    QTest::newRow("accented pattern")
        << QStringLiteral("MAÇÃ.*") << false << QStringList{"maçã.png"};
    // touch() sets no hidden attribute, so the leading dot alone is what makes this file count as
    // hidden.
    QTest::newRow("hidden") << QStringLiteral("*.ini") << true << QStringList{".x.ini"};
    QTest::newRow("no hidden") << QStringLiteral("*.ini") << false << QStringList{};
}

void TestDiskNamesWin::plainFileNames() {
    QFETCH(QString, wildcard);
    QFETCH(bool, withHidden);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char* file :
         {"A.SCP", "b.scp", "c.png", "CAPÍTULO.scp", "maçã.png", ".x.ini", "velho.scp.bak"}) {
        // The names are UTF-8 bytes in the source and are decoded before Qt hands Windows its
        // UTF-16 form.
        QVERIFY(touch(dir.filePath(QString::fromUtf8(file))));
    }
    // Never listed: a folder (links: see linksAndFoldersAreNotPlain).
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("d.scp")));
    // The folder may be given with or without a trailing slash, and the result must be the same.
    for (const QString& folder : {dir.path(), dir.path() + QLatin1Char('/')}) {
        QStringList names = ::plainFileNames(folder, wildcard, withHidden);
        names.sort();
        expected.sort();
        QCOMPARE(names, expected);
    }
    QVERIFY(::plainFileNames(dir.path() + QStringLiteral("/missing/")).isEmpty());
}

void TestDiskNamesWin::linksAndFoldersAreNotPlain() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("b.scp"));
    const QString folder = dir.filePath(QStringLiteral("d.scp"));
    QVERIFY(touch(file, "conteúdo"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("d.scp")));
    QVERIFY(::isPlainFile(file));
    QVERIFY(!::isPlainFile(folder));
    // A folder is reported like a missing file, with -1, even though it exists and is named like a
    // script.
    QCOMPARE(::stampOf(folder).size, qint64(-1));
    QCOMPARE(::diskFileSize(folder), qint64(-1));
    QCOMPARE(::plainFileNames(dir.path()), QStringList{QStringLiteral("b.scp")});

    const QString link = dir.filePath(QStringLiteral("link.scp"));
    // The skip ends the test here, after the folder checks, so those still count on a system
    // without links.
    if (!linkTo(link, file)) {
        QSKIP("this system makes no symbolic links");
    }
    // The target is a plain file, so these checks fail if the link is followed instead of being
    // judged itself.
    QVERIFY(!::isPlainFile(link));
    QCOMPARE(::stampOf(link).modifiedNs, qint64(-1));
    QCOMPARE(::plainFileNames(dir.path()), QStringList{QStringLiteral("b.scp")});
}

void TestDiskNamesWin::stampsAnAccentedName() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("maçã ç.png"));
    QVERIFY(touch(path, "conteúdo"));
    // A time with milliseconds, to check the clock's origin and unit.
    const QDateTime when =
        QDateTime::fromString(QStringLiteral("2021-03-04T05:06:07.891Z"), Qt::ISODateWithMs);
    {
        QFile file(path);
        // ReadWrite keeps the content, where WriteOnly alone would empty the file. The block
        // closes the file before it is stamped.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
    const FileStamp stamp = ::stampOf(path);
    QCOMPARE(stamp.size, qint64(sizeof("conteúdo") - 1));
    // The stamp counts nanoseconds from the Unix epoch, while Windows counts 100 ns steps from
    // 1601, so a wrong origin or factor shows up here. The .891 s part must come out as
    // 891,000,000 ns.
    QCOMPARE(stamp.modifiedNs, when.toMSecsSinceEpoch() * 1'000'000);
    // Two separate calls must agree on the size, 9 bytes for 8 letters because ú takes two.
    QCOMPARE(::diskFileSize(path), stamp.size);
    QVERIFY(::isPlainFile(path));
    QFile file;
    QVERIFY(::openForReading(file, path));
    QCOMPARE(file.readAll(), QByteArray("conteúdo"));
    // The name comes back exactly as it was given, with its space and accents.
    QVERIFY(::plainFileNames(dir.path(), QStringLiteral("*.png")) ==
            QStringList{QStringLiteral("maçã ç.png")});
}

void TestDiskNamesWin::missingFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("nada.scp"));
    QFile file;
    QVERIFY(!::openForReading(file, path));
    // Size and time both give -1, never 0, which would be a valid value for either.
    QCOMPARE(::diskFileSize(path), qint64(-1));
    QCOMPARE(::stampOf(path).modifiedNs, qint64(-1));
    QVERIFY(!::isPlainFile(path));
}

QTEST_GUILESS_MAIN(TestDiskNamesWin)
#include "tst_disknames_win.moc"
