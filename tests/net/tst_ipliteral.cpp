// Which hosts are written as addresses, and which of those are this machine.
#include <QtTest>

#include "net/IpLiteral.h"

// Both questions are asked of each host, so a row tells a plain name from an address and an
// outside address from one of this machine.
class TestIpLiteral : public QObject {
    Q_OBJECT

  private slots:
    void classify_data();
    void classify();
};

void TestIpLiteral::classify_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("literal");
    QTest::addColumn<bool>("loopback");

    QTest::newRow("IPv4") << QStringLiteral("10.0.0.1") << true << false;
    QTest::newRow("IPv4 loopback") << QStringLiteral("127.0.0.1") << true << true;
    QTest::newRow("anywhere in 127/8") << QStringLiteral("127.200.3.4") << true << true;
    QTest::newRow("next to 127/8") << QStringLiteral("128.0.0.1") << true << false;
    QTest::newRow("IPv6") << QStringLiteral("2001:db8::1") << true << false;
    QTest::newRow("IPv6 loopback") << QStringLiteral("::1") << true << true;
    QTest::newRow("IPv6 loopback in brackets") << QStringLiteral("[::1]") << true << true;
    QTest::newRow("IPv4 loopback mapped into IPv6")
        << QStringLiteral("::ffff:127.0.0.1") << true << true;
    // Same ::ffff: prefix as the row above: only the IPv4 address held in the last 32 bits decides
    // about loopback.
    QTest::newRow("IPv4 mapped into IPv6") << QStringLiteral("::ffff:10.0.0.1") << true << false;
    QTest::newRow("unspecified") << QStringLiteral("::") << true << false;
    QTest::newRow("name") << QStringLiteral("localhost") << false << false;
    QTest::newRow("five parts") << QStringLiteral("5.10.0.0.1") << false << false;
    QTest::newRow("part over 255") << QStringLiteral("127.0.0.256") << false << false;
    // In the short form the last part fills the bytes left over, so 127.1 means 127.0.0.1.
    QTest::newRow("short form, read as the resolver reads it")
        << QStringLiteral("127.1") << true << true;
    QTest::newRow("IPv4 in brackets") << QStringLiteral("[127.0.0.1]") << true << true;
    QTest::newRow("bracket unclosed") << QStringLiteral("[::1") << false << false;
    QTest::newRow("empty") << QString() << false << false;
    QTest::newRow("empty brackets") << QStringLiteral("[]") << false << false;
    QTest::newRow("NUL after an address")
        << QStringLiteral("127.0.0.1") + QChar(0) + QStringLiteral("x") << false << false;
    // The last character is an Arabic-Indic digit one: a digit to Unicode, but not one an address
    // may be written with.
    QTest::newRow("beyond Latin-1") << QStringLiteral("127.0.0.\u0661") << false << false;
    QTest::newRow("space") << QStringLiteral(" 127.0.0.1") << false << false;
}

void TestIpLiteral::classify() {
    QFETCH(QString, host);
    // QTEST compares with the named column of the current row and leaves the function on a
    // mismatch, so loopback is asked only when the first answer was right.
    QTEST(isIpLiteral(host), "literal");
    QTEST(isLoopbackLiteral(host), "loopback");
}

QTEST_GUILESS_MAIN(TestIpLiteral)
#include "tst_ipliteral.moc"
