// The progress line's pieces that are plain text, apart from a terminal.
#include <QtTest>

#include "cli/TransferReport.h"

// Checks the text shown for a number of seconds: a table pairs each number with its exact text,
// and Qt runs the comparison once for each row.
class TestTransferReport : public QObject {
    Q_OBJECT
  private slots:
    void timeLeftReadsAsAClock_data();
    void timeLeftReadsAsAClock();
};

void TestTransferReport::timeLeftReadsAsAClock_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("shown");

    QTest::newRow("nothing") << qint64(0) << "0:00";
    QTest::newRow("seconds") << qint64(7) << "0:07";
    QTest::newRow("a minute") << qint64(60) << "1:00";
    // 3599 is 59 * 60 + 59, the last value without an hours field; one second more gives 1:00:00,
    // with minutes now padded to two digits.
    QTest::newRow("just under an hour") << qint64(3599) << "59:59";
    QTest::newRow("an hour") << qint64(3600) << "1:00:00";
    QTest::newRow("hours") << qint64(10 * 3600 + 5 * 60 + 9) << "10:05:09";
}

void TestTransferReport::timeLeftReadsAsAClock() {
    QFETCH(qint64, seconds);
    QFETCH(QString, shown);
    QCOMPARE(TransferReport::durationText(seconds), shown);
}

QTEST_GUILESS_MAIN(TestTransferReport)
#include "tst_transferreport.moc"
