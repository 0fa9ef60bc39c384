// The reasons the user reads when Windows refuses a file: the same Portuguese words as on
// posix, any other error by its number and the system's own text.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <QtTest>

#include "core/SystemErrorText.h"

// Compares the text for known Windows error codes with its exact wording, row by row, then checks
// the general form for other codes and the variant that reads the thread's last error by itself.
// Several codes lead to one text, because Windows divides some causes more finely than the user
// needs.
class TestSystemErrorTextWin : public QObject {
    Q_OBJECT
  private slots:
    void text_data();
    void text();
    void otherErrorsByNumber();
    void lastError();
};

void TestSystemErrorTextWin::text_data() {
    // QFETCH must name the same type as the column, and the "ul" on each code makes the value
    // match it.
    QTest::addColumn<unsigned long>("code");
    QTest::addColumn<QString>("text");
    const QString denied = QStringLiteral("permissão negada");
    QTest::newRow("access denied") << 5ul << denied;  // ERROR_ACCESS_DENIED
    // 32 and 33 mean that another program has the file or part of it in use; they read the same as
    // a plain refusal.
    QTest::newRow("sharing violation") << 32ul << denied;
    QTest::newRow("lock violation") << 33ul << denied;
    QTest::newRow("disk full") << 112ul << QStringLiteral("disco cheio");
    QTest::newRow("handle disk full") << 39ul << QStringLiteral("disco cheio");
    QTest::newRow("quota") << 1295ul << QStringLiteral("cota de disco esgotada");
    QTest::newRow("write protect") << 19ul << QStringLiteral("disco somente para leitura");
    QTest::newRow("name too long") << 206ul << QStringLiteral("nome longo demais");
    QTest::newRow("file not found") << 2ul << QStringLiteral("a pasta não existe");
    QTest::newRow("path not found") << 3ul << QStringLiteral("a pasta não existe");
    QTest::newRow("crc") << 23ul << QStringLiteral("erro de entrada e saída no disco");
    QTest::newRow("device") << 1117ul << QStringLiteral("erro de entrada e saída no disco");
    QTest::newRow("too many open") << 4ul << QStringLiteral("arquivos abertos demais");
    QTest::newRow("too large") << 223ul << QStringLiteral("arquivo grande demais");
    QTest::newRow("link loop") << 1921ul << QStringLiteral("links simbólicos demais no caminho");
}

void TestSystemErrorTextWin::text() {
    QFETCH(unsigned long, code);
    QFETCH(QString, text);
    QCOMPARE(windowsErrorText(code), text);
}

void TestSystemErrorTextWin::otherErrorsByNumber() {
    // ERROR_NOT_SAME_DEVICE: the system's text, without its line break.
    const QString text = windowsErrorText(ERROR_NOT_SAME_DEVICE);
    QVERIFY2(text.startsWith(QStringLiteral("erro 17 do sistema (")), qPrintable(text));
    QVERIFY2(text.endsWith(QLatin1Char(')')), qPrintable(text));
    // sizeof counts the closing null, so the bound is 22 for 21 visible characters. The text needs
    // at least 23, which puts two or more characters between the brackets.
    QVERIFY2(text.size() > int(sizeof "erro 17 do sistema ()"), qPrintable(text));
    QVERIFY(!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')));
}

void TestSystemErrorTextWin::lastError() {
    // Set right before the call, because any system call in between could overwrite the thread's
    // last error. The second pair shows that the value is read afresh each time.
    SetLastError(ERROR_DISK_FULL);
    QCOMPARE(lastSystemErrorText(), QStringLiteral("disco cheio"));
    SetLastError(ERROR_ACCESS_DENIED);
    QCOMPARE(lastSystemErrorText(), QStringLiteral("permissão negada"));
}

QTEST_GUILESS_MAIN(TestSystemErrorTextWin)
#include "tst_systemerrortext_win.moc"
