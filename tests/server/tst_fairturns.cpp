// The turns for password work: who goes next among addresses waiting, with one turn to give.
#include "FairTurns.h"

#include <QTest>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TestFairTurns : public QObject {
    Q_OBJECT

  private slots:
    void order_data() {
        QTest::addColumn<QStringList>("servedBefore");  // turns taken and ended, in turn
        QTest::addColumn<QStringList>("arrivals");      // then these wait, in this order
        QTest::addColumn<QStringList>("served");        // the order they get the turn in

        QTest::newRow("equals in the order they came")
            << QStringList{} << QStringList{"a", "b", "c"} << QStringList{"a", "b", "c"};
        QTest::newRow("equals served before, in the order they came")
            << QStringList{"a", "b", "c"} << QStringList{"c", "a", "b"}
            << QStringList{"c", "a", "b"};
        QTest::newRow("the one served least goes first")
            << QStringList{"a", "a", "b"} << QStringList{"a", "b", "c"}
            << QStringList{"c", "b", "a"};
        QTest::newRow("a flood waits behind a newcomer")
            << QStringList{"f", "f", "f"} << QStringList{"f", "f", "n"}
            << QStringList{"n", "f", "f"};
    }
    void order() {
        QFETCH(QStringList, servedBefore);
        QFETCH(QStringList, arrivals);
        QFETCH(QStringList, served);
        FairTurns turns(1, std::chrono::minutes(1));
        for (const QString& key : servedBefore) {
            const FairTurns::Turn turn(turns, key.toStdString());
        }
        std::mutex mutex;
        QStringList order;
        std::vector<std::thread> waiters;
        {
            // Holds the only turn while the others line up, one after the other.
            const FairTurns::Turn holder(turns, "holder");
            for (const QString& key : arrivals) {
                waiters.emplace_back([&, key] {
                    const FairTurns::Turn turn(turns, key.toStdString());
                    std::lock_guard lock(mutex);
                    order << key;
                });
                QTRY_COMPARE_WITH_TIMEOUT(turns.waiting(), std::size_t(waiters.size()), 10000);
            }
        }
        for (auto& waiter : waiters) {
            waiter.join();
        }
        QCOMPARE(order, served);
    }
};

QTEST_APPLESS_MAIN(TestFairTurns)
#include "tst_fairturns.moc"
