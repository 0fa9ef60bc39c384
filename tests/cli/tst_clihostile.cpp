// integrador-cli against a service that sends what it should not: texts meant to reach the
// terminal or the desktop's opener, echoes of the password, lists of millions of lines; and
// the password's bytes in the process's environment while the command runs.

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "support/ChildProcess.h"
#include "support/CliProcess.h"
#include "support/PlatformTraits.h"
#include "support/ScriptedServer.h"

using Reply = ScriptedServer::Reply;

namespace {

// Windows-1252 on the wire: "é" is one byte.
const QString kPassword = QStringLiteral("pé w&9");
const QByteArray kPasswordOnWire = "p\xe9 w&9";

QByteArray loginReply(const QByteArray& index) {
    return "Ok\r\nana\r\nAna\r\nana@example.test\r\n" + index +
           "\r\nvip1\r\nsete\r\n8\r\n9\r\ndez\r\n2027-01-01\r\n-";
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A byte a terminal would act on: C0 controls, DEL, and C1 controls in UTF-8.
bool holdsControl(const QByteArray& bytes) {
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes.at(i));
        const bool c1 = c == 0xC2 && i + 1 < bytes.size() &&
                        static_cast<unsigned char>(bytes.at(i + 1)) >= 0x80 &&
                        static_cast<unsigned char>(bytes.at(i + 1)) <= 0x9F;
        if ((c < 0x20 && c != '\n') || c == 0x7F || c1) {
            return true;
        }
    }
    return false;
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own tables and redzones come on top; still far below an unbounded split.
constexpr qint64 kListPeakLimit = qint64(180) << 20;
#else
// What the client's own reply cap promises for a reply split into lines.
constexpr qint64 kListPeakLimit = qint64(100) << 20;
#endif

}  // namespace

class TestCliHostile : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void openPageAddress_data();
    void openPageAddress();
    void openPageAddressTooLong();
    void passwordGoneFromEnvironment_data();
    void passwordGoneFromEnvironment();
    void echoedPasswordMasked_data();
    void echoedPasswordMasked();
    void listOfMillionsOfLines();

  private:
    // Installs an xdg-open that writes its first argument to the returned file.
    QString fakeOpener();

    std::unique_ptr<ScriptedServer> server_;
    std::unique_ptr<QTemporaryDir> velmora_;
    std::unique_ptr<CliProcess> cli_;
};

void TestCliHostile::init() {
    server_ = std::make_unique<ScriptedServer>();
    velmora_ = std::make_unique<QTemporaryDir>();
    cli_ = std::make_unique<CliProcess>(server_->root(), velmora_->path());
    cli_->setEnv(QStringLiteral("TREVANDA_LOGIN"), QStringLiteral("ana"));
    cli_->setEnv(QStringLiteral("TREVANDA_PASSWORD"), kPassword);
}

void TestCliHostile::cleanup() {
    cli_.reset();
    server_.reset();
    velmora_.reset();
}

QString TestCliHostile::fakeOpener() {
    const QString bin = velmora_->filePath("bin");
    QDir().mkpath(bin);
    const QString opened = velmora_->filePath("opened");
    QFile opener(bin + "/xdg-open");
    if (opener.open(QIODevice::WriteOnly)) {
        opener.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.toLocal8Bit() + "'\n");
        opener.close();
    }
    opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    cli_->setEnv(QStringLiteral("PATH"), bin + ":/usr/bin:/bin");
    return opened;
}

void TestCliHostile::openPageAddress_data() {
    QTest::addColumn<QByteArray>("index");    // line 5 of the login reply, as sent
    QTest::addColumn<QByteArray>("address");  // its part of the opened address
    QTest::newRow("plain") << QByteArray("42") << QByteArray("42");
    QTest::newRow("escape sequences") << QByteArray("4\x1b]52;c;ZWNobw==\x07\x1b[2J\x1b[31m2")
                                      << QByteArray("4%1B%5D52;c;ZWNobw==%07%1B%5B2J%1B%5B31m2");
    QTest::newRow("blanks and quotes")
        << QByteArray("4 2\" 'x' `id`") << QByteArray("4%202%22%20'x'%20%60id%60");
    // CR and LF end the line; the other breaks stay in it.
    QTest::newRow("breaks inside the line")
        << QByteArray("4\x0b\x0c\t2") << QByteArray("4%0B%0C%092");
    // 0x9D stays the C1 control OSC in Windows-1252's undefined slots.
    QTest::newRow("C1 control and a fragment")
        << QByteArray("4\x9d#x\xe9") << QByteArray("4%C2%9D%23x%C3%A9");
    QTest::newRow("stray and real escapes")
        << QByteArray("4%zz%41%4") << QByteArray("4%25zz%41%254");
    QTest::newRow("an option for the opener")
        << QByteArray("--help <a> {b} |c| \\d ^e")
        << QByteArray("--help%20%3Ca%3E%20%7Bb%7D%20%7Cc%7C%20%5Cd%20%5Ee");
}

void TestCliHostile::openPageAddress() {
    QFETCH(QByteArray, index);
    QFETCH(QByteArray, address);
    if (!desktopOpenerOnPath()) {
        QSKIP("the desktop's opener can't be replaced here");
    }
    const QString opened = fakeOpener();
    server_->enqueue(Reply::ok(loginReply(index)));
    server_->enqueue(Reply::ok("Ok\r\nCastelo|cast"));
    server_->enqueue(Reply::ok("Ok"));
    server_->enqueue(Reply::ok("Ok"));
    server_->enqueue(Reply::ok("Ok"));
    const CliRun run = cli_->run({"open-page", "--adventure", "cast"});
    QCOMPARE(run.exitCode, 0);
    const QByteArray page =
        server_->root().toLatin1() + "html/vastrema/velmora.php?Idx=" + address + "&Pfx=cast";
    QCOMPARE(run.out, page + "\n");
    QVERIFY2(!holdsControl(run.out + run.err), (run.out + run.err).constData());
    QTRY_COMPARE_WITH_TIMEOUT(readBytes(opened), page, 10000);
}

void TestCliHostile::openPageAddressTooLong() {
    if (!desktopOpenerOnPath()) {
        QSKIP("the desktop's opener can't be replaced here");
    }
    const QString opened = fakeOpener();
    server_->enqueue(Reply::ok(loginReply(QByteArray(3000, '7'))));
    server_->enqueue(Reply::ok("Ok\r\nCastelo|cast"));
    server_->enqueue(Reply::ok("Ok"));
    server_->enqueue(Reply::ok("Ok"));
    server_->enqueue(Reply::ok("Ok"));
    const CliRun run = cli_->run({"open-page", "--adventure", "cast"});
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.errText().contains(QStringLiteral("não pode ser aberto")), run.err.constData());
    QVERIFY(run.err.size() < 400);
    QVERIFY(run.out.isEmpty());
    QVERIFY(!QFile::exists(opened));
}

void TestCliHostile::passwordGoneFromEnvironment_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("login") << QStringList{"login"} << loginReply("42");
    QTest::newRow("new account") << QStringList{"new-account",     "--login", "lu", "--email",
                                                "lu@example.test", "--name",  "Lu"}
                                 << QByteArray("Conta criada!");
}

void TestCliHostile::passwordGoneFromEnvironment() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, reply);
    const QByteArray password = kPassword.toUtf8();
    // The service holds its first answer while the environment is read from outside.
    server_->enqueue(Reply::raw({}).heldUntilRelease(Reply::ok(reply).bytes));
    server_->enqueue(Reply::ok("Ok"));
    std::optional<QByteArray> read;
    const CliRun run = cli_->run(arguments, [&](qint64 pid) {
        QVERIFY(server_->waitForRequests(1));
        read = environmentOf(pid);
        server_->release();
    });
    QCOMPARE(run.exitCode, 0);
    if (!read) {
        QSKIP("a process's environment can't be read from outside here");
    }
    const QByteArray environment = *read;
    // The environment was read, and the password was in what the process started with.
    QVERIFY(environment.contains("TREVANDA_LOGIN=ana"));
    QVERIFY(environment.contains("TREVANDA_PASSWORD="));
    QVERIFY(!environment.contains(password));
    QVERIFY(server_->requests().at(0).bytes.contains(kPasswordOnWire));
}

void TestCliHostile::echoedPasswordMasked_data() {
    QTest::addColumn<QByteArray>("echo");
    QTest::newRow("as sent") << kPasswordOnWire;
    QTest::newRow("percent-encoded") << QByteArray("p%E9%20w%269");
    QTest::newRow("percent-encoded, small hex") << QByteArray("p%e9%20w%269");
    QTest::newRow("form-encoded") << QByteArray("p%E9+w%269");
    QTest::newRow("percent-encoded UTF-8") << QByteArray("p%C3%A9%20w%269");
}

void TestCliHostile::echoedPasswordMasked() {
    QFETCH(QByteArray, echo);
    server_->enqueue(Reply::ok("Senha incorreta: Login=ana&Senha=" + echo + " (tente de novo)"));
    const CliRun run = cli_->run({"login"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errText().contains(
                 QStringLiteral("Senha incorreta: Login=ana&Senha=*** (tente de novo)")),
             run.err.constData());
    for (const QByteArray& form : {echo, kPasswordOnWire, kPassword.toUtf8()}) {
        QVERIFY2(!run.err.contains(form), run.err.constData());
    }
    QVERIFY(run.out.isEmpty());
}

void TestCliHostile::listOfMillionsOfLines() {
    // Freed memory the sanitizer holds back would count as the program's own peak.
    cli_->setEnv(QStringLiteral("ASAN_OPTIONS"),
                 qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":quarantine_size_mb=0"));
    server_->enqueue(Reply::ok(loginReply("42")));
    server_->enqueue(Reply::ok("Ok\r\n" + QByteArray("a\r\n").repeated(3'000'000)));
    const CliRun run = cli_->run({"list"});
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.errText().contains(QStringLiteral("linhas")), run.err.constData());
    QVERIFY(run.out.isEmpty());
    const std::optional<qint64> measured = largestChildPeak();
    if (!measured) {
        QSKIP("no peak memory of a child process here");
    }
    const qint64 peak = *measured;
    // Measured at all: a Qt program takes some megabytes.
    QVERIFY2(peak > (qint64(4) << 20), qPrintable(QString::number(peak)));
    QVERIFY2(peak < kListPeakLimit, qPrintable(QStringLiteral("%1 MiB").arg(peak >> 20)));
}

QTEST_GUILESS_MAIN(TestCliHostile)
#include "tst_clihostile.moc"
