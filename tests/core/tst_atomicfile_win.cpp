// A durable replace on Windows: the target is its old self or the whole new content, a
// failure leaves no temporary behind, and only a killed run's leftovers are cleaned.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "core/AtomicFile.h"
#include "core/FlushBatch.h"

namespace {

// Takes AtomicFile through open, write and commit in a new temporary folder for each run, then
// inspects the folder itself: which names remain and what the target holds. Failures come from
// real obstacles, a folder in the target's place or a handle that forbids replacement. The
// cleaning test sets an abandoned temporary beside a live writer's and beside lookalike names. The
// helpers use plain QFile and Win32 calls, so the results don't rest on the class under test.
std::wstring native(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

// The marker differs from every content written here, so a file that can't be opened fails the
// comparison instead of passing for an empty one.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<não abre>");
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every name in `folder`, hidden ones too.
QStringList namesIn(const QString& folder) {
    // Temporaries are hidden, so without the Hidden flag a leftover would go unseen and the checks
    // for a clean folder would pass wrongly.
    QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    return names;
}

bool write(AtomicFile& file, const QByteArray& bytes) {
    return file.write(bytes.constData(), bytes.size());
}

// Opens `path` as another program may: reading, but without letting it be deleted or renamed.
struct Holder {
    HANDLE handle;
    // Leaving out FILE_SHARE_DELETE is what blocks a replacement for as long as the handle is
    // open. An empty path makes the open fail, which gives a Holder that holds nothing.
    explicit Holder(const QString& path)
        : handle(CreateFileW(native(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {}
    ~Holder() {
        // A failed open gives INVALID_HANDLE_VALUE, not null, and there is then nothing to close.
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
};

}  // namespace

class TestAtomicFileWin : public QObject {
    Q_OBJECT
  private slots:
    void replaces_data();
    void replaces();
    void failedReplaceKeepsTheOld_data();
    void failedReplaceKeepsTheOld();
    void removesOnlyStalePartials();
    void temporaryNames();
};

void TestAtomicFileWin::replaces_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("batch");
    QTest::newRow("new file") << false << false;
    QTest::newRow("old file") << true << false;
    QTest::newRow("old file, batch") << true << true;
}

void TestAtomicFileWin::replaces() {
    QFETCH(bool, exists);
    QFETCH(bool, batch);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("maçã.scp"));
    if (exists) {
        QVERIFY(writeFile(path, "antigo e mais longo"));
    }
    // Declared outside the block so that it outlives the AtomicFile that is given its address. The
    // flush comes after the commit, and the content is read only after that.
    FlushBatch flushes;
    {
        AtomicFile file(path, batch ? &flushes : nullptr);
        QVERIFY(file.open());
        QVERIFY(write(file, "novo "));
        // A second, much larger piece: the target must hold both in order, 5 + 100,000 bytes.
        QVERIFY(write(file, QByteArray(100'000, 'n')));
        // Until the commit the target is its old self.
        QCOMPARE(QFile::exists(path), exists);
        QVERIFY(file.commit());
    }
    flushes.flush();
    QCOMPARE(readAll(path), QByteArray("novo ") + QByteArray(100'000, 'n'));
    QCOMPARE(namesIn(dir.path()), QStringList{QStringLiteral("maçã.scp")});
    // The temporary's hiding is not passed on.
    QVERIFY(!(GetFileAttributesW(native(path).c_str()) & FILE_ATTRIBUTE_HIDDEN));
}

void TestAtomicFileWin::failedReplaceKeepsTheOld_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("target is a folder") << QStringLiteral("folder");
    QTest::newRow("target held open") << QStringLiteral("held");
}

void TestAtomicFileWin::failedReplaceKeepsTheOld() {
    QFETCH(QString, how);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("alvo.scp"));
    const QByteArray old = "conteúdo antigo";
    if (how == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("alvo.scp")));
        // The file inside keeps the folder from being empty and later shows that the failed commit
        // left its contents alone.
        QVERIFY(writeFile(path + QStringLiteral("/dentro"), old));
    } else {
        QVERIFY(writeFile(path, old));
    }
    {
        // Declared before the AtomicFile, so it is released after it: the target stays held
        // through the commit and the writer's own clean-up.
        const Holder holder(how == QLatin1String("held") ? path : QString());
        // Without this check a failed open in the "held" row would leave the target free, and the
        // commit would be expected to fail for no reason.
        QVERIFY(how != QLatin1String("held") || holder.handle != INVALID_HANDLE_VALUE);
        AtomicFile file(path);
        QVERIFY(file.open());
        QVERIFY(write(file, "novo"));
        QVERIFY(!file.commit());
        // Only the start is compared, as the reason that follows depends on the obstacle.
        QVERIFY2(file.errorString().startsWith(
                     QStringLiteral("não foi possível substituir o arquivo: ")),
                 qPrintable(file.errorString()));
    }
    if (how == QLatin1String("folder")) {
        QCOMPARE(readAll(path + QStringLiteral("/dentro")), old);
    } else {
        QCOMPARE(readAll(path), old);
    }
    // Read after the writer is gone: the target's name alone means that its temporary went with
    // it.
    QCOMPARE(namesIn(dir.path()), QStringList{QStringLiteral("alvo.scp")});
}

void TestAtomicFileWin::removesOnlyStalePartials() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A name of the right pattern on a closed file with no writer, as a killed run leaves it.
    const QString stale = QString::fromLatin1(temporaryName());
    QVERIFY(writeFile(dir.filePath(stale), "restos"));
    // Names close to the pattern, and a folder of the pattern: never touched.
    const QStringList kept{QStringLiteral(".integrador-0123456789abcdef.partx"),
                           QStringLiteral(".integrador-0123456789ABCDEF.part"),
                           QStringLiteral("integrador-0123456789abcdef.part")};
    for (const QString& name : kept) {
        QVERIFY(writeFile(dir.filePath(name), "x"));
    }
    const QString folder = QString::fromLatin1(temporaryName());
    QVERIFY(QDir(dir.path()).mkdir(folder));

    AtomicFile live(dir.filePath(QStringLiteral("vivo.scp")));
    QVERIFY(live.open());
    QVERIFY(write(live, "sendo escrito"));
    QStringList before = namesIn(dir.path());
    // Three kept names plus the stale file, the folder and the live writer's temporary make 6. The
    // target "vivo.scp" doesn't exist before the commit, so it isn't counted.
    QCOMPARE(before.size(), kept.size() + 3);

    removeStalePartials(dir.path());
    QStringList after = namesIn(dir.path());
    QVERIFY(!after.contains(stale));
    QVERIFY(after.contains(folder));
    for (const QString& name : kept) {
        QVERIFY2(after.contains(name), qPrintable(name));
    }
    // The live writer's file is still there, and its commit still works.
    QCOMPARE(after.size(), kept.size() + 2);
    QVERIFY(live.commit());
    QCOMPARE(readAll(dir.filePath(QStringLiteral("vivo.scp"))), QByteArray("sendo escrito"));
    // A second pass, with a trailing slash, has nothing to remove. The count stays 5 because the
    // commit turned the live temporary into "vivo.scp": three kept names, the folder and that
    // file.
    removeStalePartials(dir.path() + QLatin1Char('/'));
    QCOMPARE(namesIn(dir.path()).size(), kept.size() + 2);
}

void TestAtomicFileWin::temporaryNames() {
    const QByteArray name = temporaryName();
    QVERIFY(isTemporaryName(name));
    QVERIFY(name != temporaryName());
    // The whole name must match: one character too many at the end, or the first one missing, is
    // enough to refuse it.
    QVERIFY(!isTemporaryName(name + 'x'));
    QVERIFY(!isTemporaryName(name.mid(1)));
}

QTEST_GUILESS_MAIN(TestAtomicFileWin)
#include "tst_atomicfile_win.moc"
