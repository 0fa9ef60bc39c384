#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "core/Failure.h"
#include "core/TextLines.h"
#include "settings/PasswordProtector.h"
#include "settings/SettingsFile.h"
#include "support/PlatformTraits.h"
#include "support/ScopedProcessSettings.h"

Q_DECLARE_METATYPE(LoginFields)

namespace {

// Stands for line 3 in an expected file: a protected password, checked by unprotecting.
const QByteArray protectedMark = "<protegida>";

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<não abre>");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray tenEmptyLines() {
    return QByteArray("\r\n").repeated(10);
}

}  // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void startAndEnd_data();
    void startAndEnd();
    void rememberedAcrossRuns_data();
    void rememberedAcrossRuns();
    void anotherWriterMeanwhileKept_data();
    void anotherWriterMeanwhileKept();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void settingsPathIsFolder();

  private:
    LoginFields start(SettingsFile& file, bool expectFailure);

    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
    QString keyPath_;
};

// Runs before each test and each row of its table. Replacing dir_ deletes the previous folder with
// its contents, so no settings file or key file is carried over. Neither path exists yet: a test
// that needs an old file has to write it.
void TestSettingsFile::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    path_ = dir_->filePath(QStringLiteral("integrador.ini"));
    keyPath_ = dir_->filePath(QStringLiteral("config/password.key"));
}

// Runs the start step and checks whether it threw a Failure as expected. The fields are returned
// even after a failure, since the step may have filled some of them before it threw: with the
// three lines a, b, log the login comes back as log although the step fails.
LoginFields TestSettingsFile::start(SettingsFile& file, bool expectFailure) {
    LoginFields fields;
    bool failed = false;
    try {
        file.startStep(fields);
    } catch (const Failure& failure) {
        failed = true;
        // QVERIFY and QCOMPARE expand to a return without a value, which a function returning
        // LoginFields can't hold; inside a lambda they compile, and a failed check leaves only the
        // lambda.
        [&] { QVERIFY(!failure.text().isEmpty()); }();
    }
    [&] { QCOMPARE(failed, expectFailure); }();
    return fields;
}

void TestSettingsFile::startAndEnd_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("initial");
    QTest::addColumn<bool>("startFails");
    QTest::addColumn<QString>("login");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<QString>("password");
    QTest::addColumn<LoginFields>("atEnd");
    QTest::addColumn<QByteArray>("expected");  // null: the file is left as it was
    QTest::addColumn<QString>("protectedPassword");

    // In the protected form, but sealed under a key this user doesn't hold: bytes that no key
    // file here and no data protection of this user opens.
    const QByteArray foreign = PasswordProtector::marker + QByteArray(72, '\x5a').toBase64();
    // The box is unticked, so the typed password digitada-7 must not be stored: rows that end with
    // these fields keep whatever password the file had.
    const LoginFields unticked{QStringLiteral("ana"), false, QStringLiteral("digitada-7")};
    const QByteArray uptoLogin = "\r\n\r\nana\r\n";

    QTest::newRow("missing file") << false << QByteArray() << false << QString() << false
                                  << QString() << unticked
                                  << uptoLogin + QByteArray("\r\n").repeated(7) << QString();
    QTest::newRow("ten empty lines") << true << tenEmptyLines() << false << QString() << false
                                     << QString() << LoginFields{} << tenEmptyLines() << QString();
    QTest::newRow("twelve lines kept")
        << true << QByteArray("a\r\nb\r\nlog\r\n\r\n\r\nf\r\ng\r\nh\r\ni\r\nj\r\nk\r\nl\r\n")
        << false << QStringLiteral("log") << false << QString() << unticked
        << QByteArray("a\r\nb\r\nana\r\n\r\n\r\nf\r\ng\r\nh\r\ni\r\nj\r\nk\r\nl\r\n") << QString();
    // Both LF and a lone CR end a line here, and a last line without a break still counts: the
    // input is eight lines, each written back with CRLF.
    QTest::newRow("lf only, no final break, lone cr")
        << true << QByteArray("x\ny\rlog\n\n\nz\n\nlast") << false << QStringLiteral("log") << false
        << QString() << unticked << QByteArray("x\r\ny\r\nana\r\n\r\n\r\nz\r\n\r\nlast\r\n")
        << QString();
    QTest::newRow("windows-1252 text")
        << true << QByteArray("\xe7\r\n\r\nJos\xe9\r\n\r\n\r\n") << false << QStringLiteral("José")
        << false << QString() << LoginFields{QStringLiteral("Zoë€"), false, {}}
        << QByteArray("\xe7\r\n\r\nZo\xeb\x80\r\n\r\n\r\n") << QString();
    // The break is dropped and the login stored as ana. Kept, it would split the login over two
    // lines and push the password and the mark down by one.
    QTest::newRow("break typed into the login")
        << true << tenEmptyLines() << false << QString() << false << QString()
        << LoginFields{QStringLiteral("an\r\na"), false, {}}
        << uptoLogin + QByteArray("\r\n").repeated(7) << QString();
    QTest::newRow("empty file") << true << QByteArray("") << true << QString() << false << QString()
                                << unticked << QByteArray() << QString();
    QTest::newRow("two lines: nothing applied, padded at the end")
        << true << QByteArray("a\r\nb") << true << QString() << false << QString() << unticked
        << QByteArray("a\r\nb\r\nana\r\n\r\n\r\n") << QString();
    QTest::newRow("three lines: login applied, padded at the end")
        << true << QByteArray("a\r\nb\r\nlog\r\n") << true << QStringLiteral("log") << false
        << QString() << unticked << QByteArray("a\r\nb\r\nana\r\n\r\n\r\n") << QString();
    QTest::newRow("four lines with a plain password")
        << true << QByteArray("a\r\nb\r\nlog\r\nsegredo-1\r\n") << true << QStringLiteral("log")
        << false << QString() << unticked
        << QByteArray("a\r\nb\r\nana\r\n") + protectedMark + "\r\n\r\n"
        << QStringLiteral("segredo-1");
    QTest::newRow("plain password remembered, box unticked at the end")
        << true << QByteArray("\r\n\r\nlog\r\nsegredo-1\r\n*\r\n") << false << QStringLiteral("log")
        << true << QStringLiteral("segredo-1") << unticked
        << uptoLogin + protectedMark + "\r\n*\r\n"
        << QStringLiteral("segredo-1");
    QTest::newRow("plain password replaced while the box is ticked")
        << true << QByteArray("\r\n\r\nlog\r\nsegredo-1\r\n*\r\n") << false << QStringLiteral("log")
        << true << QStringLiteral("segredo-1")
        << LoginFields{QStringLiteral("ana"), true, QStringLiteral("nova-senha-2")}
        << uptoLogin + protectedMark + "\r\n*\r\n"
        << QStringLiteral("nova-senha-2");
    QTest::newRow("plain password without the mark is not used but protected")
        << true << QByteArray("\r\n\r\nlog\r\nsegredo-1\r\n\r\n") << false << QStringLiteral("log")
        << false << QString() << unticked << uptoLogin + protectedMark + "\r\n\r\n"
        << QStringLiteral("segredo-1");
    QTest::newRow("any text in line 4 ticks the box")
        << true << QByteArray("\r\n\r\nlog\r\nsegredo-1\r\nsim\r\n") << false
        << QStringLiteral("log") << true << QStringLiteral("segredo-1") << unticked
        << uptoLogin + protectedMark + "\r\nsim\r\n"
        << QStringLiteral("segredo-1");
    QTest::newRow("blank in line 4 ticks the box")
        << true << QByteArray("\r\n\r\nlog\r\n\r\n \r\n") << false << QStringLiteral("log") << true
        << QString() << LoginFields{QStringLiteral("ana"), true, {}}
        << uptoLogin + protectedMark + "\r\n*\r\n"
        << QString();
    QTest::newRow("empty password remembered")
        << true << tenEmptyLines() << false << QString() << false << QString()
        << LoginFields{QStringLiteral("ana"), true, QString()}
        << uptoLogin + protectedMark + "\r\n*\r\n" + QByteArray("\r\n").repeated(5) << QString();
    QTest::newRow("password of another key is not remembered and kept")
        << true << QByteArray("\r\n\r\nlog\r\n") + foreign + "\r\n*\r\n"
        << false << QStringLiteral("log") << false << QString() << unticked
        << uptoLogin + foreign + "\r\n*\r\n"
        << QString();
    QTest::newRow("password of another key replaced while the box is ticked")
        << true << QByteArray("\r\n\r\nlog\r\n") + foreign + "\r\n*\r\n"
        << false << QStringLiteral("log") << false << QString()
        << LoginFields{QStringLiteral("ana"), true, QStringLiteral("nova-senha-2")}
        << uptoLogin + protectedMark + "\r\n*\r\n"
        << QStringLiteral("nova-senha-2");
    QTest::newRow("damaged protected line is kept")
        << true << QByteArray("\r\n\r\nlog\r\nvpw1:@@@\r\n*\r\n") << false << QStringLiteral("log")
        << false << QString() << unticked << uptoLogin + "vpw1:@@@\r\n*\r\n"
        << QString();
}

void TestSettingsFile::startAndEnd() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, initial);
    QFETCH(bool, startFails);
    QFETCH(QString, login);
    QFETCH(bool, remember);
    QFETCH(QString, password);
    QFETCH(LoginFields, atEnd);
    QFETCH(QByteArray, expected);
    QFETCH(QString, protectedPassword);

    if (exists) {
        writeFile(path_, initial);
    }
    PasswordProtector protector(keyPath_);
    SettingsFile settings(path_, protector);
    const LoginFields fields = start(settings, startFails);
    // Reading must not change an existing file, even one with a plain password; protecting that is
    // left to the end step. A missing file has been created by now.
    QCOMPARE(readFile(path_), exists ? initial : tenEmptyLines());
    QCOMPARE(fields.login, login);
    QCOMPARE(fields.remember, remember);
    QCOMPARE(fields.password, password);

    settings.endStep(atEnd);
    const QByteArray written = readFile(path_);
    if (expected.isNull()) {
        QCOMPARE(written, initial);
        return;
    }
    QVERIFY(written.endsWith("\r\n"));
    const QList<QByteArray> got = written.chopped(2).split('\n');
    const QList<QByteArray> want = expected.chopped(2).split('\n');
    QCOMPARE(got.size(), want.size());
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (want[i] == protectedMark + '\r') {
            const QString line = QString::fromLatin1(got[i].chopped(1));
            QCOMPARE(protector.unprotect(line), std::optional<QString>(protectedPassword));
        } else {
            QCOMPARE(got[i], want[i]);
        }
    }
    // No password typed or read ever reaches the disk in clear.
    for (const QString& secret : {password, atEnd.password, protectedPassword}) {
        // An empty text is contained in any array, so an empty password would fail the check.
        if (!secret.isEmpty()) {
            QVERIFY2(!written.contains(secret.toLatin1()), qPrintable(secret));
        }
    }
}

void TestSettingsFile::rememberedAcrossRuns_data() {
    QTest::addColumn<QList<LoginFields>>("runs");
    QTest::addColumn<LoginFields>("lastStart");
    const QString pw = QStringLiteral("senha-ção");
    QTest::newRow("remembered") << QList<LoginFields>{{QStringLiteral("ana"), true, pw}}
                                << LoginFields{QStringLiteral("ana"), true, pw};
    QTest::newRow("empty password remembered")
        << QList<LoginFields>{{QStringLiteral("ana"), true, QString()}}
        << LoginFields{QStringLiteral("ana"), true, QString()};
    // The second run changes the login to bia but leaves the box unticked, so outra is not stored,
    // and the next start finds the box ticked again with the first password.
    QTest::newRow("unticking keeps the old password")
        << QList<LoginFields>{{QStringLiteral("ana"), true, pw},
                              {QStringLiteral("bia"), false, QStringLiteral("outra")}}
        << LoginFields{QStringLiteral("bia"), true, pw};
    QTest::newRow("a new password while ticked replaces it")
        << QList<LoginFields>{{QStringLiteral("ana"), true, pw},
                              {QStringLiteral("ana"), true, QStringLiteral("outra")}}
        << LoginFields{QStringLiteral("ana"), true, QStringLiteral("outra")};
    QTest::newRow("never ticked") << QList<LoginFields>{{QStringLiteral("ana"), false, pw}}
                                  << LoginFields{QStringLiteral("ana"), false, QString()};
}

// Makes a new protector and a new SettingsFile for each run, as separate processes would, so that
// nothing held in these objects can link one run to the next.
void TestSettingsFile::rememberedAcrossRuns() {
    QFETCH(QList<LoginFields>, runs);
    QFETCH(LoginFields, lastStart);
    for (const LoginFields& atEnd : runs) {
        PasswordProtector protector(keyPath_);
        SettingsFile settings(path_, protector);
        start(settings, false);
        settings.endStep(atEnd);
    }
    PasswordProtector protector(keyPath_);
    SettingsFile settings(path_, protector);
    const LoginFields fields = start(settings, false);
    QCOMPARE(fields.login, lastStart.login);
    QCOMPARE(fields.remember, lastStart.remember);
    QCOMPARE(fields.password, lastStart.password);
    QCOMPARE(splitLines(readFile(path_)).size(), 10);
}

// A window open from start to end while another program (the terminal's login --remember, a
// second window) remembers a login and password: the window's end writes only what it changed.
void TestSettingsFile::anotherWriterMeanwhileKept_data() {
    QTest::addColumn<LoginFields>("windowEnd");  // the window's fields at its end
    QTest::addColumn<LoginFields>("nextStart");  // what the next start finds

    const QString other = QStringLiteral("senha-do-terminal");
    QTest::newRow("the window changed nothing")
        << LoginFields{QStringLiteral("ana"), true, QStringLiteral("senha-1")}
        << LoginFields{QStringLiteral("bia"), true, other};
    // Login and password are judged apart: the changed login wins, while the unchanged senha-1
    // must not overwrite the terminal's password.
    QTest::newRow("the window used another login")
        << LoginFields{QStringLiteral("carla"), true, QStringLiteral("senha-1")}
        << LoginFields{QStringLiteral("carla"), true, other};
    QTest::newRow("the window remembered another password")
        << LoginFields{QStringLiteral("ana"), true, QStringLiteral("senha-2")}
        << LoginFields{QStringLiteral("bia"), true, QStringLiteral("senha-2")};
    QTest::newRow("the window unticked the box")
        << LoginFields{QStringLiteral("ana"), false, QString()}
        << LoginFields{QStringLiteral("bia"), true, other};
}

// The order makes the case: the first object stores ana and senha-1, the window reads them, the
// terminal runs from start to end, and only then does the window end. That end has to judge
// changes against what the window read, but apply them to the file as it is now.
void TestSettingsFile::anotherWriterMeanwhileKept() {
    QFETCH(LoginFields, windowEnd);
    QFETCH(LoginFields, nextStart);
    PasswordProtector protector(keyPath_);
    {
        SettingsFile first(path_, protector);
        start(first, false);
        first.endStep({QStringLiteral("ana"), true, QStringLiteral("senha-1")});
    }
    SettingsFile window(path_, protector);
    const LoginFields atStart = start(window, false);
    QCOMPARE(atStart.password, QStringLiteral("senha-1"));

    SettingsFile terminal(path_, protector);
    start(terminal, false);
    terminal.endStep({QStringLiteral("bia"), true, QStringLiteral("senha-do-terminal")});
    // A line of its own past the window's: kept whatever the window does.
    QByteArray withExtra = readFile(path_);
    // The last two bytes are the final CRLF; replacing them adds extra as the eleventh line, index
    // 10, after the ten the first start made.
    withExtra.replace(withExtra.size() - 2, 2, "\r\nextra\r\n");
    writeFile(path_, withExtra);

    window.endStep(windowEnd);
    SettingsFile next(path_, protector);
    const LoginFields found = start(next, false);
    QCOMPARE(found.login, nextStart.login);
    QCOMPARE(found.remember, nextStart.remember);
    QCOMPARE(found.password, nextStart.password);
    QCOMPARE(splitLines(readFile(path_)).value(10), QByteArray("extra"));
}

void TestSettingsFile::failedWriteKeepsOldFile_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("file size limit reached") << QStringLiteral("size limit");
    QTest::newRow("read-only folder") << QStringLiteral("read-only");
    QTest::newRow("held open by another program") << QStringLiteral("held open");
}

// Makes the end step's write fail in one of three ways, each skipped where the system doesn't
// offer it. The step has to throw a Failure that names neither password, leave the old bytes in
// place and leave no other file beside them.
void TestSettingsFile::failedWriteKeepsOldFile() {
    QFETCH(QString, how);
    const QString path = path_;
    if (how == QLatin1String("read-only") && !readOnlyFoldersStopWrites()) {
        QSKIP("a read-only folder doesn't stop this process here");
    }
    if (how == QLatin1String("size limit") && !hasFileSizeLimit()) {
        QSKIP("no limit on the size of a process's files here");
    }
    if (how == QLatin1String("held open") && !openFilesBlockReplace()) {
        QSKIP("a file held open is replaced all the same here");
    }
    const QByteArray old = "\r\n\r\nlog\r\nsegredo-1\r\n*\r\n";
    writeFile(path, old);
    PasswordProtector protector(keyPath_);
    // This has to come before the folder is locked or the size limit set; otherwise making the key
    // could be what fails, not writing the settings.
    protector.protect(QStringLiteral("makes the key before the folder is locked"));
    SettingsFile settings(path, protector);
    start(settings, false);
    if (how == QLatin1String("read-only")) {
        QVERIFY(QFile::setPermissions(dir_->path(), QFile::ReadOwner | QFile::ExeOwner));
    }
    QFile holder(path);
    if (how == QLatin1String("held open")) {
        QVERIFY(holder.open(QIODevice::ReadOnly));
    }
    // A limit on file size stops the superuser too: the new file's write fails with EFBIG.
    // It is lifted before any check, so that the test's own output can be written.
    std::optional<QString> failure;
    {
        ScopedProcessSettings process;
        if (how == QLatin1String("size limit")) {
            // The new text can't fit: its first three lines alone, with ana as the login, take 9
            // bytes.
            QVERIFY(process.setFileSizeLimit(8));
        }
        try {
            settings.endStep({QStringLiteral("ana"), true, QStringLiteral("nova-senha-2")});
        } catch (const Failure& caught) {
            failure = caught.text();
        }
    }
    holder.close();
    QVERIFY2(failure.has_value(), "the write did not fail");
    QVERIFY(!failure->contains(QStringLiteral("nova-senha-2")));
    QVERIFY(!failure->contains(QStringLiteral("segredo-1")));
    // Write permission comes back so that the temporary folder can be deleted with its contents.
    QFile::setPermissions(dir_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(readFile(path), old);
    // Counts plain and hidden files directly in the folder: the settings file alone, so no
    // half-written new file stays behind. A key file sits in the config subfolder and isn't
    // counted.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// With a folder at the settings path the start must fail, and the end step must neither throw nor
// put anything in the folder.
void TestSettingsFile::settingsPathIsFolder() {
    QVERIFY(QDir().mkpath(path_));
    PasswordProtector protector(keyPath_);
    SettingsFile settings(path_, protector);
    start(settings, true);
    settings.endStep({QStringLiteral("ana"), true, QStringLiteral("nova-senha-2")});
    QVERIFY(QFileInfo(path_).isDir());
    QVERIFY(QDir(path_).isEmpty());
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
