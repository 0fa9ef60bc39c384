// The key file behind the remembered password on posix: made on first need, private, never
// replaced; a line sealed under another key or changed in any byte holds no password here.
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "core/Failure.h"
#include "settings/PasswordProtector.h"

namespace {

// A file that can't be opened reads as empty, just like an empty file.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed check here returns from the helper only: the test is marked failed but its caller runs
// on. The file is closed, and its bytes written out, at the end of the function, before the caller
// goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace

class TestPasswordProtectorKeyFile : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void keyFileMadeOnFirstNeed();
    void unprotectNeverMakesKey();
    void foreignLines_data();
    void foreignLines();
    void tamperedLine();
    void unusableKeyFile_data();
    void unusableKeyFile();

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString keyPath_;
};

void TestPasswordProtectorKeyFile::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // The two folders in this path don't exist yet, so protect() has to make them along with the
    // key. The new directory in each init() keeps a key from passing from one test to the next.
    keyPath_ = dir_->filePath(QStringLiteral("config/integrador/password.key"));
}

void TestPasswordProtectorKeyFile::keyFileMadeOnFirstNeed() {
    QVERIFY(!QFileInfo::exists(keyPath_));
    PasswordProtector protector(keyPath_);
    protector.protect(QStringLiteral("x"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(keyPath_).constData(), &st), 0);
    QVERIFY(S_ISREG(st.st_mode));
    // The mask drops the file type. 0600 lets the owner alone read and write the key.
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    QCOMPARE(st.st_size, off_t(32));
    const QByteArray key = readFile(keyPath_);
    // A second use must keep the key, since a new one would make every line sealed earlier
    // unreadable.
    protector.protect(QStringLiteral("y"));
    QCOMPARE(readFile(keyPath_), key);
    // No temporary file is left beside the key.
    QCOMPARE(
        QFileInfo(keyPath_).dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("password.key")});
}

void TestPasswordProtectorKeyFile::unprotectNeverMakesKey() {
    PasswordProtector other(dir_->filePath(QStringLiteral("other.key")));
    const QString line = other.protect(QStringLiteral("segredo"));
    PasswordProtector protector(keyPath_);
    QCOMPARE(protector.unprotect(line), std::nullopt);
    QVERIFY(!QFileInfo::exists(keyPath_));
}

void TestPasswordProtectorKeyFile::foreignLines_data() {
    QTest::addColumn<QString>("line");
    QTemporaryDir otherDir;
    PasswordProtector other(otherDir.filePath(QStringLiteral("other.key")));
    const QString foreign = other.protect(QStringLiteral("segredo"));
    QTest::newRow("another key") << foreign;
    QTest::newRow("trailing blank") << foreign + QLatin1Char(' ');
}

void TestPasswordProtectorKeyFile::foreignLines() {
    QFETCH(QString, line);
    PasswordProtector protector(keyPath_);
    // With a key in place, the line is refused for being sealed under a different one, not for
    // want of a key.
    protector.protect(QStringLiteral("makes the key"));
    QCOMPARE(protector.unprotect(line), std::nullopt);
}

void TestPasswordProtectorKeyFile::tamperedLine() {
    PasswordProtector protector(keyPath_);
    const QString line = protector.protect(QStringLiteral("segredo"));
    // Every byte position of nonce, tag and ciphertext is covered by the check.
    const qsizetype start = qsizetype(qstrlen(PasswordProtector::marker));
    // The last two characters are skipped: at the end of base64 they can be padding or carry bits
    // that decode to nothing, so changing them need not change a byte.
    for (qsizetype i = start; i + 2 < line.size(); ++i) {
        QString tampered = line;
        // A becomes B and any other character becomes A, so each pass really changes the line and
        // keeps it within the base64 alphabet.
        tampered[i] = tampered[i] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        QCOMPARE(protector.unprotect(tampered), std::nullopt);
    }
}

void TestPasswordProtectorKeyFile::unusableKeyFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("folder");
    QTest::newRow("empty file") << QByteArray() << false;
    // 31 and 33 are one byte either side of the 32 a key file holds.
    QTest::newRow("too short") << QByteArray(31, 'k') << false;
    QTest::newRow("too long") << QByteArray(33, 'k') << false;
    QTest::newRow("a folder") << QByteArray() << true;
}

void TestPasswordProtectorKeyFile::unusableKeyFile() {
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
    // The two calls differ on the same bad key: protect() throws, as it can't seal anything, while
    // unprotect() reports no password.
    QCOMPARE(protector.unprotect(good.protect(QStringLiteral("segredo"))), std::nullopt);
}

QTEST_GUILESS_MAIN(TestPasswordProtectorKeyFile)
#include "tst_passwordprotector_posix.moc"
