// The Expires dates a cookie may carry, as servers write them, and the ones that name no day.
#include <QtTest>

#include "service/CookieDate.h"

// Runs a table of date texts through parseCookieDate, one call per row. parse_data fills the
// columns, and Qt Test then calls parse once for each row, matching the two by name. A rejected
// text must give an empty optional and not a zero, because 0 is itself a valid result for the
// first second of 1970.
class TestCookieDate : public QObject {
    Q_OBJECT

  private slots:
    void parse_data();
    void parse();
};

// Cell types must match their columns exactly, hence qint64(0) and QByteArray(...) where a plain 0
// or literal would have another type. In rows marked false the seconds are only a filler that
// parse doesn't compare.
void TestCookieDate::parse_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("seconds");  // since the epoch, UTC

    QTest::newRow("RFC 1123") << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT") << true
                              << qint64(784111777);
    QTest::newRow("RFC 850, two-digit year")
        << QByteArray("Sunday, 06-Nov-94 08:49:37 GMT") << true << qint64(784111777);
    QTest::newRow("asctime") << QByteArray("Sun Nov  6 08:49:37 1994") << true << qint64(784111777);
    QTest::newRow("the epoch") << QByteArray("Thu, 01 Jan 1970 00:00:00 GMT") << true << qint64(0);
    QTest::newRow("month and weekday in any case")
        << QByteArray("sUN, 06 nOVEMBER 1994 08:49:37 gmt") << true << qint64(784111777);
    QTest::newRow("fields in any order")
        << QByteArray("1994 08:49:37 Nov 06") << true << qint64(784111777);
    QTest::newRow("one-digit time fields")
        << QByteArray("6 Nov 1994 8:49:37") << true << qint64(784111777);
    QTest::newRow("time followed by a zone")
        << QByteArray("06 Nov 1994 08:49:37GMT") << true << qint64(784111777);
    // Two-digit years split between the centuries: 69 gives 2069 here, while 94 and 99 in other
    // rows give 1994 and 1999.
    QTest::newRow("year 69 is 2069")
        << QByteArray("01 Jan 69 00:00:00") << true << qint64(3124224000);
    QTest::newRow("year 99 is 1999")
        << QByteArray("31 Dec 99 23:59:59") << true << qint64(946684799);
    QTest::newRow("a leap day") << QByteArray("29 Feb 2024 00:00:00") << true << qint64(1709164800);
    QTest::newRow("a leap day of a 400th year")
        << QByteArray("29 Feb 2000 12:30:45") << true << qint64(951827445);
    // One more than a signed 32-bit integer holds (2147483647), so the result must stay 64-bit
    // throughout.
    QTest::newRow("past 2038") << QByteArray("19 Jan 2038 03:14:08") << true << qint64(2147483648);
    QTest::newRow("the last day of 9999")
        << QByteArray("31 Dec 9999 23:59:59") << true << qint64(253402300799);
    // The lower bound lies before the epoch, so a negative count is a valid result and can't serve
    // as an error mark.
    QTest::newRow("the first year allowed")
        << QByteArray("1 Jan 1601 00:00:00") << true << qint64(-11644473600);

    QTest::newRow("empty") << QByteArray() << false << qint64(0);
    QTest::newRow("delimiters only") << QByteArray(" ,;-/ ") << false << qint64(0);
    QTest::newRow("no time") << QByteArray("Sun, 06 Nov 1994 GMT") << false << qint64(0);
    QTest::newRow("no year") << QByteArray("Sun, 06 Nov 08:49:37 GMT") << false << qint64(0);
    QTest::newRow("no month") << QByteArray("Sun, 06 11 1994 08:49:37 GMT") << false << qint64(0);
    QTest::newRow("seconds since the epoch") << QByteArray("784111777") << false << qint64(0);
    QTest::newRow("a day the month lacks")
        << QByteArray("30 Feb 2024 00:00:00") << false << qint64(0);
    QTest::newRow("29 February of a common year")
        << QByteArray("29 Feb 2023 00:00:00") << false << qint64(0);
    // 1900 divides by 100 but not by 400, so it has no leap day; 2000, accepted above, divides by
    // 400.
    QTest::newRow("29 February of a century")
        << QByteArray("29 Feb 1900 00:00:00") << false << qint64(0);
    QTest::newRow("day 0") << QByteArray("0 Nov 1994 08:49:37") << false << qint64(0);
    QTest::newRow("day 32") << QByteArray("32 Dec 1994 08:49:37") << false << qint64(0);
    // Read as a number this would be day 6, so it is the digit count that rules it out. The same
    // holds for hour 008 below.
    QTest::newRow("three-digit day") << QByteArray("006 Nov 1994 08:49:37") << false << qint64(0);
    QTest::newRow("hour 24") << QByteArray("06 Nov 1994 24:00:00") << false << qint64(0);
    QTest::newRow("minute 60") << QByteArray("06 Nov 1994 08:60:00") << false << qint64(0);
    QTest::newRow("second 60") << QByteArray("06 Nov 1994 08:49:60") << false << qint64(0);
    QTest::newRow("three-digit hour") << QByteArray("06 Nov 1994 008:49:37") << false << qint64(0);
    QTest::newRow("year before 1601") << QByteArray("06 Nov 1600 08:49:37") << false << qint64(0);
    QTest::newRow("five-digit year") << QByteArray("06 Nov 10000 08:49:37") << false << qint64(0);
    QTest::newRow("a long run of digits")
        << QByteArray("06 Nov " + QByteArray(100000, '9')) << false << qint64(0);
}

void TestCookieDate::parse() {
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    const std::optional<qint64> seconds = parseCookieDate(text);
    QCOMPARE(seconds.has_value(), valid);
    // QCOMPARE leaves the function on a mismatch, so a true valid means the optional holds a value
    // to dereference.
    if (valid) {
        QTEST(*seconds, "seconds");
    }
}

QTEST_GUILESS_MAIN(TestCookieDate)
#include "tst_cookiedate.moc"
