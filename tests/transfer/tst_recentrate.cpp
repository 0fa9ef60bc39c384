// The time left from the bytes of the last seconds, on a clock the test drives.
#include <QtTest>
#include <cmath>

#include "transfer/RecentRate.h"

class TestRecentRate : public QObject {
    Q_OBJECT
  private slots:
    void steadyTransferIsRightWithinAFifth_data();
    void steadyTransferIsRightWithinAFifth();
    void followsTheLinkAsItIsNow_data();
    void followsTheLinkAsItIsNow();
    void nothingUntilItCanTell_data();
    void nothingUntilItCanTell();
};

void TestRecentRate::steadyTransferIsRightWithinAFifth_data() {
    QTest::addColumn<qint64>("bytesPerSecond");
    QTest::addColumn<int>("everyMs");  // how often a sample comes
    QTest::addColumn<int>("burstMs");  // bytes come in bursts this far apart; 0: smoothly

    QTest::newRow("slow link, samples often") << qint64(10 * 1024) << 100 << 0;
    QTest::newRow("1 MiB/s, samples often") << qint64(1 << 20) << 100 << 0;
    QTest::newRow("1 MiB/s, bursts every 700 ms") << qint64(1 << 20) << 50 << 700;
    QTest::newRow("fast link, a sample a second") << qint64(100) * (1 << 20) << 1000 << 0;
    QTest::newRow("many tiny files") << qint64(300 * 1024) << 3 << 0;
}

// A steady transfer of 10 minutes: at every moment after the first seconds, the time left is
// within 20 % of the truth.
void TestRecentRate::steadyTransferIsRightWithinAFifth() {
    QFETCH(qint64, bytesPerSecond);
    QFETCH(int, everyMs);
    QFETCH(int, burstMs);
    const qint64 totalMs = 600000;
    const qint64 total = bytesPerSecond * totalMs / 1000;
    RecentRate rate;
    int checked = 0;
    qint64 nextCheckMs = 10000;  // once a second, after the first seconds
    for (qint64 ms = 0; ms <= totalMs; ms += everyMs) {
        const qint64 arrivedMs = burstMs > 0 ? ms / burstMs * burstMs : ms;
        const qint64 done = bytesPerSecond * arrivedMs / 1000;
        rate.add(ms, done);
        if (ms < nextCheckMs || ms == totalMs) {
            continue;
        }
        nextCheckMs = ms + 1000;
        const double truth = double(totalMs - ms) / 1000.0;
        const std::optional<qint64> left = rate.secondsLeft(total - done);
        QVERIFY2(left.has_value(), qPrintable(QString::number(ms)));
        QVERIFY2(
            std::abs(double(*left) - truth) <= 0.2 * truth + 1.0,
            qPrintable(
                QStringLiteral("at %1 ms: %2 s left, truly %3 s").arg(ms).arg(*left).arg(truth)));
        ++checked;
    }
    QVERIFY(checked > 500);
}

void TestRecentRate::followsTheLinkAsItIsNow_data() {
    QTest::addColumn<qint64>("before");  // bytes a second for the first minute
    QTest::addColumn<qint64>("after");   // from then on
    QTest::addColumn<int>("everyMs");    // how often a sample comes

    QTest::newRow("link slows down") << qint64(4 << 20) << qint64(1 << 20) << 100;
    QTest::newRow("link speeds up") << qint64(100 * 1024) << qint64(2 << 20) << 100;
    // Closer than the samples kept: each replaces the newest, never the one before it, or the
    // window would stretch back to the start.
    QTest::newRow("slows down, samples every 10 ms") << qint64(4 << 20) << qint64(1 << 20) << 10;
    QTest::newRow("speeds up, samples every 30 ms") << qint64(100 * 1024) << qint64(2 << 20) << 30;
}

// Once the link changed, its new pace shows within the window; the average since the start
// would still be far off.
void TestRecentRate::followsTheLinkAsItIsNow() {
    QFETCH(qint64, before);
    QFETCH(qint64, after);
    QFETCH(int, everyMs);
    RecentRate rate;
    qint64 done = 0;
    qint64 ms = 0;
    for (; ms < 60000; ms += everyMs) {
        rate.add(ms, done);
        done += before * everyMs / 1000;
    }
    for (; ms < 60000 + RecentRate::kWindowMs + 1000; ms += everyMs) {
        rate.add(ms, done);
        done += after * everyMs / 1000;
    }
    const std::optional<double> now = rate.bytesPerSecond();
    QVERIFY(now.has_value());
    QVERIFY2(std::abs(*now - double(after)) <= 0.2 * double(after),
             qPrintable(QString::number(*now)));
    const double average = double(done) * 1000.0 / double(ms);
    QVERIFY(std::abs(average - double(after)) > 0.2 * double(after));
}

void TestRecentRate::nothingUntilItCanTell_data() {
    QTest::addColumn<QList<qint64>>("times");
    QTest::addColumn<QList<qint64>>("bytes");
    QTest::addColumn<bool>("told");

    QTest::newRow("no sample") << QList<qint64>{} << QList<qint64>{} << false;
    QTest::newRow("one sample") << QList<qint64>{0} << QList<qint64>{100} << false;
    QTest::newRow("less than a second")
        << QList<qint64>{0, 300, 600, 900} << QList<qint64>{0, 1000, 2000, 3000} << false;
    QTest::newRow("stalled") << QList<qint64>{0, 1000, 2000, 3000}
                             << QList<qint64>{500, 500, 500, 500} << false;
    QTest::newRow("a second of bytes")
        << QList<qint64>{0, 500, 1000} << QList<qint64>{0, 500, 1000} << true;
}

void TestRecentRate::nothingUntilItCanTell() {
    QFETCH(QList<qint64>, times);
    QFETCH(QList<qint64>, bytes);
    QFETCH(bool, told);
    RecentRate rate;
    for (qsizetype i = 0; i < times.size(); ++i) {
        rate.add(times.at(i), bytes.at(i));
    }
    QCOMPARE(rate.bytesPerSecond().has_value(), told);
    QCOMPARE(rate.secondsLeft(1000).has_value(), told);
    if (told) {
        QCOMPARE(*rate.secondsLeft(1000), qint64(1));
    }
}

QTEST_APPLESS_MAIN(TestRecentRate)
#include "tst_recentrate.moc"
