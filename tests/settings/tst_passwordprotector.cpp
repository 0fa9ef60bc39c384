#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "core/Failure.h"
#include "settings/PasswordProtector.h"

namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace

class TestPasswordProtector : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void roundTrip_data();
    void roundTrip();
    void keyFileMadeOnFirstNeed();
    void unprotectNeverMakesKey();
    void unusableLines_data();
    void unusableLines();
    void tamperedLine();
    void unusableKeyFile_data();
    void unusableKeyFile();

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString keyPath_;
};

void TestPasswordProtector::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    keyPath_ = dir_->filePath(QStringLiteral("config/integrador/password.key"));
}

void TestPasswordProtector::roundTrip_data() {
    QTest::addColumn<QString>("password");
    QTest::newRow("empty") << QString();
    QTest::newRow("ascii") << QStringLiteral("segredo-42");
    QTest::newRow("accents and euro") << QStringLiteral("ação€ÿ");
    QTest::newRow("outside windows-1252") << QStringLiteral("密码🙂");
    QTest::newRow("sixteen characters") << QStringLiteral("abcdefghijklmnop");
}

void TestPasswordProtector::roundTrip() {
    QFETCH(QString, password);
    PasswordProtector protector(keyPath_);
    const QString line = protector.protect(password);
    QVERIFY(PasswordProtector::isProtected(line));
    QVERIFY(!PasswordProtector::isProtected(password));
    if (!password.isEmpty()) {
        QVERIFY(!line.contains(password));
    }
    // One line of ASCII: it goes into a Windows-1252 line file unchanged.
    for (QChar c : line) {
        QVERIFY(c.unicode() > 32 && c.unicode() < 127);
    }
    QCOMPARE(protector.unprotect(line), std::optional<QString>(password));
    // A fresh protector on the same key file, as in the next run.
    PasswordProtector nextRun(keyPath_);
    QCOMPARE(nextRun.unprotect(line), std::optional<QString>(password));
    // Each protection takes a new nonce, so equal passwords don't give equal lines.
    QVERIFY(protector.protect(password) != line);
}

void TestPasswordProtector::keyFileMadeOnFirstNeed() {
    QVERIFY(!QFileInfo::exists(keyPath_));
    PasswordProtector protector(keyPath_);
    protector.protect(QStringLiteral("x"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(keyPath_).constData(), &st), 0);
    QVERIFY(S_ISREG(st.st_mode));
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    QCOMPARE(st.st_size, off_t(32));
    const QByteArray key = readFile(keyPath_);
    protector.protect(QStringLiteral("y"));
    QCOMPARE(readFile(keyPath_), key);
    // No temporary file is left beside the key.
    QCOMPARE(
        QFileInfo(keyPath_).dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("password.key")});
}

void TestPasswordProtector::unprotectNeverMakesKey() {
    PasswordProtector other(dir_->filePath(QStringLiteral("other.key")));
    const QString line = other.protect(QStringLiteral("segredo"));
    PasswordProtector protector(keyPath_);
    QCOMPARE(protector.unprotect(line), std::nullopt);
    QVERIFY(!QFileInfo::exists(keyPath_));
}

void TestPasswordProtector::unusableLines_data() {
    QTest::addColumn<QString>("line");
    QTemporaryDir otherDir;
    PasswordProtector other(otherDir.filePath(QStringLiteral("other.key")));
    const QString foreign = other.protect(QStringLiteral("segredo"));
    const QString marker = QLatin1String(PasswordProtector::marker);
    QTest::newRow("plain password") << QStringLiteral("segredo");
    QTest::newRow("marker alone") << marker;
    QTest::newRow("not base64") << marker + QStringLiteral("@@@@####");
    QTest::newRow("too short") << marker + QString::fromLatin1(QByteArray(20, 'a').toBase64());
    QTest::newRow("another key") << foreign;
    QTest::newRow("trailing blank") << foreign + QLatin1Char(' ');
}

void TestPasswordProtector::unusableLines() {
    QFETCH(QString, line);
    PasswordProtector protector(keyPath_);
    protector.protect(QStringLiteral("makes the key"));
    QCOMPARE(protector.unprotect(line), std::nullopt);
}

void TestPasswordProtector::tamperedLine() {
    PasswordProtector protector(keyPath_);
    const QString line = protector.protect(QStringLiteral("segredo"));
    // Every byte position of nonce, tag and ciphertext is covered by the check.
    const qsizetype start = qsizetype(qstrlen(PasswordProtector::marker));
    for (qsizetype i = start; i + 2 < line.size(); ++i) {
        QString tampered = line;
        tampered[i] = tampered[i] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        QCOMPARE(protector.unprotect(tampered), std::nullopt);
    }
}

void TestPasswordProtector::unusableKeyFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("folder");
    QTest::newRow("empty file") << QByteArray() << false;
    QTest::newRow("too short") << QByteArray(31, 'k') << false;
    QTest::newRow("too long") << QByteArray(33, 'k') << false;
    QTest::newRow("a folder") << QByteArray() << true;
}

void TestPasswordProtector::unusableKeyFile() {
    QFETCH(QByteArray, content);
    QFETCH(bool, folder);
    QVERIFY(QDir().mkpath(QFileInfo(keyPath_).absolutePath()));
    if (folder) {
        QVERIFY(QDir().mkpath(keyPath_));
    } else {
        writeFile(keyPath_, content);
    }
    PasswordProtector protector(keyPath_);
    QVERIFY_THROWS_EXCEPTION(Failure, protector.protect(QStringLiteral("segredo")));
    // The unusable key is never replaced: it may belong to passwords stored elsewhere.
    if (!folder) {
        QCOMPARE(readFile(keyPath_), content);
    }
    QVERIFY(QFileInfo(keyPath_).isDir() == folder);

    // A line made under a good key is not readable with the broken one.
    QTemporaryDir goodDir;
    PasswordProtector good(goodDir.filePath(QStringLiteral("k")));
    QCOMPARE(protector.unprotect(good.protect(QStringLiteral("segredo"))), std::nullopt);
}

QTEST_GUILESS_MAIN(TestPasswordProtector)
#include "tst_passwordprotector.moc"
