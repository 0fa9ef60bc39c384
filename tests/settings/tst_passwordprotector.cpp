// The remembered password at rest, on every platform: a round trip, and lines that hold no
// password. The key file (posix) and the data protection service (Windows) have their own.
#include <QTemporaryDir>
#include <QTest>

#include "settings/PasswordProtector.h"

class TestPasswordProtector : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void roundTrip_data();
    void roundTrip();
    void unusableLines_data();
    void unusableLines();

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

void TestPasswordProtector::unusableLines_data() {
    QTest::addColumn<QString>("line");
    const QString marker = QLatin1String(PasswordProtector::marker);
    QTest::newRow("plain password") << QStringLiteral("segredo");
    QTest::newRow("marker alone") << marker;
    QTest::newRow("not base64") << marker + QStringLiteral("@@@@####");
    QTest::newRow("too short") << marker + QString::fromLatin1(QByteArray(20, 'a').toBase64());
}

void TestPasswordProtector::unusableLines() {
    QFETCH(QString, line);
    PasswordProtector protector(keyPath_);
    protector.protect(QStringLiteral("makes the key"));
    QCOMPARE(protector.unprotect(line), std::nullopt);
}

QTEST_GUILESS_MAIN(TestPasswordProtector)
#include "tst_passwordprotector.moc"
