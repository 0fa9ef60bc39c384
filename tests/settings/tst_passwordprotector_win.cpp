// The remembered password on Windows: the data protection service of the current user behind
// the same marker; a line it can't open counts as no password, and nothing throws. (Whether a
// changed byte is caught is the service's own check, which Wine leaves out for some bytes.)
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <wincrypt.h>

#include <QTemporaryDir>
#include <QTest>

#include "core/Failure.h"
#include "settings/PasswordProtector.h"
#include "settings/SettingsFile.h"

namespace {

// A line as the service makes it, but sealed with extra entropy: this program can't open it,
// as it can't open another user's.
QString sealedElsewhere(const QByteArray& password) {
    QByteArray entropy("outro usuário");
    DATA_BLOB in{DWORD(password.size()),
                 reinterpret_cast<BYTE*>(const_cast<char*>(password.data()))};
    DATA_BLOB salt{DWORD(entropy.size()), reinterpret_cast<BYTE*>(entropy.data())};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, nullptr, &salt, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        return {};
    }
    const QByteArray sealed(reinterpret_cast<const char*>(out.pbData), qsizetype(out.cbData));
    LocalFree(out.pbData);
    return QLatin1String(PasswordProtector::marker) + QString::fromLatin1(sealed.toBase64());
}

}  // namespace

class TestPasswordProtectorWin : public QObject {
    Q_OBJECT
  private slots:
    void noKeyFile();
    void linesThatHoldNoPassword_data();
    void linesThatHoldNoPassword();
    void settingsFileRoundTrip();
};

void TestPasswordProtectorWin::noKeyFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString keyPath = dir.filePath(QStringLiteral("password.key"));
    PasswordProtector protector(keyPath);
    const QString line = protector.protect(QStringLiteral("segredo"));
    // The system keeps the key: no file is made, and any protector of this user opens it.
    QVERIFY(!QFile::exists(keyPath));
    QVERIFY(PasswordProtector::defaultKeyPath().isEmpty());
    QCOMPARE(PasswordProtector().unprotect(line),
             std::optional<QString>(QStringLiteral("segredo")));
}

void TestPasswordProtectorWin::linesThatHoldNoPassword_data() {
    QTest::addColumn<QString>("line");
    PasswordProtector protector;
    const QString good = protector.protect(QStringLiteral("segredo"));
    const QString marker = QLatin1String(PasswordProtector::marker);
    const QByteArray blob = QByteArray::fromBase64(good.mid(marker.size()).toLatin1());
    QTest::newRow("another user's blob") << sealedElsewhere("segredo");
    QTest::newRow("bytes the service never made")
        << marker + QString::fromLatin1(QByteArray(72, '\x5a').toBase64());
    QTest::newRow("cut short") << marker +
                                      QString::fromLatin1(blob.left(blob.size() - 8).toBase64());
    QTest::newRow("garbled base64") << good.left(good.size() - 6) + QStringLiteral("*&^%$#");
    QTest::newRow("trailing blank") << good + QLatin1Char(' ');
    QTest::newRow("nothing after the marker") << marker;
}

void TestPasswordProtectorWin::linesThatHoldNoPassword() {
    QFETCH(QString, line);
    QVERIFY(PasswordProtector::isProtected(line));
    PasswordProtector protector;
    try {
        QCOMPARE(protector.unprotect(line), std::nullopt);
    } catch (...) {
        QFAIL("unprotect threw");
    }
}

void TestPasswordProtectorWin::settingsFileRoundTrip() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Integrador.ini"));
    {
        // A plain password, as a file written without protection holds it: read as it is,
        // and written back protected.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\r\n\r\nana\r\nsenha-clara\r\n*\r\n");
    }
    PasswordProtector protector;
    SettingsFile settings(path, protector);
    LoginFields fields;
    settings.startStep(fields);
    QCOMPARE(fields.password, QStringLiteral("senha-clara"));
    QVERIFY(fields.remember);
    settings.endStep(fields);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QVERIFY(lines.size() > 4);
    QVERIFY(!lines.at(3).contains("senha-clara"));
    QVERIFY(PasswordProtector::isProtected(QString::fromLatin1(lines.at(3).trimmed())));
    // The next run reads it back through the service.
    SettingsFile nextRun(path, protector);
    LoginFields again;
    nextRun.startStep(again);
    QCOMPARE(again.password, QStringLiteral("senha-clara"));
    QVERIFY(again.remember);
}

QTEST_GUILESS_MAIN(TestPasswordProtectorWin)
#include "tst_passwordprotector_win.moc"
