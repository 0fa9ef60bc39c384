// A disk that takes the bytes but refuses to flush them (a failing device, a full thin
// volume, a network file system that lost the server): the download and the settings file
// report it as a failure, never as done, and the old settings file stays whole. The flushes
// are this process's own calls, replaced here.
#include <dlfcn.h>
#include <sys/stat.h>
#include <QDir>
#include <QtTest>
#include <cerrno>

#include "core/Failure.h"
#include "core/Files.h"
#include "settings/PasswordProtector.h"
#include "settings/SettingsFile.h"
#include "support/FormFixture.h"
#include "support/ScopedProcessSettings.h"
#include "support/ScriptedServer.h"

using Reply = ScriptedServer::Reply;

namespace {

// Files stands for everything that is not a directory, so one value picks the contents' flushes
// and the other the flush of the directory itself.
enum class Refuse { Nothing, Files, Folders };
// Read by the replaced flush calls below on every call. It stays at Nothing outside the stretch a
// test means to break, so that the fixtures' own writes go through.
Refuse refusing = Refuse::Nothing;
// Tells a test that a flush was really asked for and refused, so that a failure with another cause
// can't pass for it.
int refused = 0;

// A descriptor that fstat can't read is never refused: the real call then gets it and reports its
// own error.
bool refuses(int fd) {
    struct stat info {};
    if (refusing == Refuse::Nothing || ::fstat(fd, &info) != 0) {
        return false;
    }
    // With Files set, a regular file gives false == false and is refused, while a directory gives
    // true == false and passes. With Folders set, it is the other way round.
    return S_ISDIR(info.st_mode) == (refusing == Refuse::Folders);
}

// RTLD_NEXT looks past this program to the next library that defines the name. A plain call by
// name would come back to the replacement and recurse without end.
template <typename Call>
Call next(const char* name) {
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

int flushOrRefuse(int fd, int (*real)(int)) {
    if (refuses(fd)) {
        ++refused;
        // Callers learn the cause from errno alone, so it has to be set along with the -1, as the
        // system call does.
        errno = EIO;
        return -1;
    }
    return real(fd);
}

// The words for EIO that a failure's text must contain.
const QString kDiskError = QStringLiteral("erro de entrada e saída no disco");

}  // namespace

// With C linkage and the library's own name, this definition is found before the C library's. The
// static looks the real function up once, at the first call.
extern "C" int fdatasync(int fd) {
    static const auto real = next<int (*)(int)>("fdatasync");
    return flushOrRefuse(fd, real);
}

// Replaced as well, so that a refusal works whichever of the two calls the writing code uses.
extern "C" int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    return flushOrRefuse(fd, real);
}

// Lets a Refuse travel through a test data column and QFETCH.
Q_DECLARE_METATYPE(Refuse)

class TestFlushFaults : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void download_data();
    void download();
    void settingsSaved();
    void settingsCreated();
    void windowEnd();
};

void TestFlushFaults::init() {
    refusing = Refuse::Nothing;
    // Runs before each data row too, so a count above zero belongs to that row alone.
    refused = 0;
}

// Runs even when a check has left the test early, so a refusal never reaches what comes after.
void TestFlushFaults::cleanup() {
    refusing = Refuse::Nothing;
}

void TestFlushFaults::download_data() {
    QTest::addColumn<Refuse>("refuse");
    QTest::addColumn<QString>("named");  // in the failure's text, under the program's folder
    QTest::newRow("a file") << Refuse::Files << "Jogo/sala.scp";
    // The files' own flushes pass here, so the failure has to name the folder.
    QTest::newRow("the folder") << Refuse::Folders << "Jogo";
}

void TestFlushFaults::download() {
    QFETCH(Refuse, refuse);
    QFETCH(QString, named);
    ScriptedServer server;
    ScopedProcessSettings settings;
    settings.setSiteRoot(server.root());
    FormFixture fixture;
    TForm1& form = *fixture.form;
    QVERIFY(fixture.chooseBothSides());
    // In order: the script list, the one script, an empty object list, the definitions, an empty
    // picture list.
    server.enqueue(Reply::ok("Ok\r\nsala"));
    server.enqueue(Reply::ok("Ok\r\nsala inteira"));
    server.enqueue(Reply::ok("Ok"));
    server.enqueue(Reply::ok("Ok\r\n[jogo]"));
    server.enqueue(Reply::ok("Ok"));

    // Set only now, after the fixture has made its files and chosen the adventure.
    refusing = refuse;
    QTest::mouseClick(fixture.child("btDow"), Qt::LeftButton, {}, fixture.inside());
    QTRY_COMPARE_WITH_TIMEOUT(fixture.errors.size(), 1, 10000);
    QVERIFY(refused > 0);
    const QString text = fixture.errors.first();
    QVERIFY2(text.contains(kDiskError), qPrintable(text));
    QVERIFY2(text.contains(QDir(fixture.dir.path()).filePath(named)), qPrintable(text));
    QVERIFY2(form.text(Ctl::Msg) != QStringLiteral("Download completo."),
             qPrintable(form.text(Ctl::Msg)));

    // With the disk well again, the same click completes.
    refusing = Refuse::Nothing;
    server.enqueue(Reply::ok("Ok\r\nsala"));
    server.enqueue(Reply::ok("Ok\r\nsala inteira"));
    server.enqueue(Reply::ok("Ok"));
    server.enqueue(Reply::ok("Ok\r\n[jogo]"));
    server.enqueue(Reply::ok("Ok"));
    QTest::mouseClick(fixture.child("btDow"), Qt::LeftButton, {}, fixture.inside());
    QTRY_COMPARE_WITH_TIMEOUT(form.text(Ctl::Msg), QStringLiteral("Download completo."), 10000);
    // Still the one error from the first click: the second run added none.
    QCOMPARE(fixture.errors.size(), 1);
}

void TestFlushFaults::settingsSaved() {
    QTemporaryDir dir;
    const QString path = dir.filePath("integrador.ini");
    const QByteArray old = "\r\n\r\nana\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
    // Written while flushes still work; the third line holds the login that startStep reads back
    // below.
    writeFileAtomically(path, old);
    PasswordProtector protector(dir.filePath("password.key"));
    SettingsFile settings(path, protector);
    LoginFields fields;
    settings.startStep(fields);
    QCOMPARE(fields.login, QStringLiteral("ana"));

    refusing = Refuse::Files;
    QString failure;
    try {
        // If nothing is thrown, failure stays empty and the check on its text fails.
        settings.endStep(LoginFields{QStringLiteral("bia"), false, QString()});
    } catch (const Failure& error) {
        failure = error.text();
    }
    QVERIFY(refused > 0);
    QVERIFY2(failure.contains(kDiskError), qPrintable(failure));
    QCOMPARE(readWholeFile(path), old);
    // Hidden and system entries are listed too, so a leftover temporary file would show whatever
    // its name. No password.key may appear either.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{"integrador.ini"});
}

void TestFlushFaults::settingsCreated() {
    QTemporaryDir dir;
    const QString path = dir.filePath("integrador.ini");
    PasswordProtector protector(dir.filePath("password.key"));
    SettingsFile settings(path, protector);
    LoginFields fields;
    refusing = Refuse::Files;
    // With no settings file in the folder, startStep creates one, and so meets the refused flush.
    QVERIFY_THROWS_EXCEPTION(Failure, settings.startStep(fields));
    QVERIFY(refused > 0);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
}

void TestFlushFaults::windowEnd() {
    FormFixture fixture;
    const QString path = fixture.dir.filePath("integrador.ini");
    const QByteArray old = readWholeFile(path);
    // An empty result here would let the last comparison pass without a settings file at all.
    QVERIFY(!old.isEmpty());
    // A changed login makes the contents to be saved differ from the old ones, so the comparison
    // at the end can tell them apart.
    fixture.form->setText(Ctl::XLog, QStringLiteral("bia"));
    refusing = Refuse::Files;
    // Destroying the window saves the settings. The failure arrives in the fixture's errors, not
    // as an exception to catch here.
    fixture.form.reset();
    QVERIFY(refused > 0);
    QCOMPARE(fixture.errors.size(), 1);
    QVERIFY2(fixture.errors.first().contains(kDiskError), qPrintable(fixture.errors.first()));
    QCOMPARE(readWholeFile(path), old);
}

QTEST_MAIN(TestFlushFaults)
#include "tst_flushfaults.moc"
