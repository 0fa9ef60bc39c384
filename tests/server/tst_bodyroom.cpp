// Room held for request bodies on their way, against a disk whose free space the test sets.
#include "BodyRoom.h"

#include <QMap>
#include <QTest>
#include <memory>

// Runs small scripts of steps against one BodyRoom: room_data() writes them and room() carries
// them out, checking the verdict or free room after each step that states one. No bytes are really
// written, so a script that lets bytes arrive on disk must also lower the free space itself with a
// "free" step.
class TestBodyRoom : public QObject {
    Q_OBJECT

  private slots:
    void room_data() {
        // Steps, in turn: "free N" (the disk's bytes above its floor now), "reserve H
        // ACCOUNT[@ADDRESS] BYTES QUOTA fits|disk|quota|many" (a body of declared length; QUOTA:
        // what its account may still keep; the address is the account unless told), "chunked H
        // ACCOUNT QUOTA" (a body of unknown length), "arrive H TOTAL disk|memory fits|disk|quota"
        // (what came of it so far, and where), "end H", "left N" and "left N but H" (free space
        // once every body but H has come). At most two bodies at once per account and per address.
        QTest::addColumn<QStringList>("steps");
        // 60 + 40 fills the 100 exactly, which still fits; after that even one byte is refused.
        QTest::newRow("bodies together within the disk")
            << QStringList{"free 100", "reserve a 1 60 1000 fits", "reserve b 2 40 1000 fits",
                           "reserve c 3 1 1000 disk", "left 0"};
        QTest::newRow("one body past the disk")
            << QStringList{"free 100", "reserve a 1 101 1000 disk"};
        // 60 + 60 is over 100, so b is refused and holds nothing. Once a ends, b fits and leaves
        // 100 - 60 = 40.
        QTest::newRow("an ended body gives its room back")
            << QStringList{"free 100", "reserve a 1 60 1000 fits", "reserve b 2 60 1000 disk",
                           "end a",    "reserve b 2 60 1000 fits", "left 40"};
        // 30 + 30 is over the quota of 50, while 30 + 20 just meets it. Account 2 is counted
        // apart.
        QTest::newRow("bodies of one account together within its quota")
            << QStringList{"free 1000", "reserve a 1 30 50 fits", "reserve b 1 30 50 quota",
                           "reserve c 1 20 50 fits", "reserve d 2 30 50 fits"};
        QTest::newRow("one body past its quota")
            << QStringList{"free 1000", "reserve a 1 51 50 quota"};
        // After 40 of a's 60 bytes are on disk, free space has dropped to 60 and a needs only 20
        // more, so 40 is left. Holding all 60 still would leave 0 and refuse b's 40.
        QTest::newRow("bytes on disk are not counted twice")
            << QStringList{"free 100",
                           "reserve a 1 60 1000 fits",
                           "free 60",
                           "arrive a 40 disk fits",
                           "left 40",
                           "reserve b 2 41 1000 disk",
                           "reserve b 2 40 1000 fits"};
        // Free space has not dropped for these 40 bytes, so all 60 stay held: 100 - 60 = 40.
        QTest::newRow("bytes in memory take no disk yet") << QStringList{
            "free 100", "reserve a 1 60 1000 fits", "arrive a 40 memory fits", "left 40"};
        // Both bodies leave 100 - 30 - 50 = 20; without a's share it is 50. Once a is wholly on
        // disk it needs no more, so 70 - 50 = 20 even with a left out.
        QTest::newRow("a body about to be stored leaves its own room out")
            << QStringList{"free 100",
                           "reserve a 1 30 1000 fits",
                           "reserve b 2 50 1000 fits",
                           "left 20",
                           "left 50 but a",
                           "free 70",
                           "arrive a 30 disk fits",
                           "left 20 but a"};
        // With no declared length nothing is held ahead, so 100 is left. The 30 bytes that came
        // are already missing from the free 70 and are not taken off again.
        QTest::newRow("a chunked body holds what came") << QStringList{"free 100",
                                                                       "chunked a 1 1000",
                                                                       "left 100",
                                                                       "free 70",
                                                                       "arrive a 30 disk fits",
                                                                       "left 70",
                                                                       "reserve b 2 70 1000 fits",
                                                                       "reserve c 3 1 1000 disk"};
        // b still needs 80 and only 70 is free, so the chunked body is refused as it arrives, not
        // when it starts.
        QTest::newRow("a chunked body past the disk")
            << QStringList{"free 100", "chunked a 1 1000", "reserve b 2 80 1000 fits", "free 70",
                           "arrive a 30 disk disk"};
        // The arrive numbers are running totals: 30 + 20 meets the quota of 50, and 30 + 21 passes
        // it.
        QTest::newRow("a chunked body past its quota")
            << QStringList{"free 1000", "reserve b 1 30 50 fits", "chunked a 1 50",
                           "arrive a 20 disk fits", "arrive a 21 disk quota"};
        // Each body of account 1 has its own address, so only the account limit can refuse c. d
        // then fits from the same address r.
        QTest::newRow("bodies at once per account") << QStringList{"free 1000",
                                                                   "reserve a 1@p 10 1000 fits",
                                                                   "reserve b 1@q 10 1000 fits",
                                                                   "reserve c 1@r 10 1000 many",
                                                                   "reserve d 2@r 10 1000 fits",
                                                                   "end a",
                                                                   "reserve c 1@r 10 1000 fits"};
        // Three accounts share address p, so only the address limit can refuse c; d fits from q.
        QTest::newRow("bodies at once per address")
            << QStringList{"free 1000", "reserve a 1@p 10 1000 fits", "reserve b 2@p 10 1000 fits",
                           "reserve c 3@p 10 1000 many", "reserve d 3@q 10 1000 fits"};
    }
    void room() {
        QFETCH(QStringList, steps);
        // Captured by reference below, so each "free" step changes what the room sees from then
        // on.
        std::int64_t free = 0;
        // Two bodies at once per account and per address.
        BodyRoom room([&free] { return free; }, 2);
        // Declared after the room, so holds still open at the end of a script are destroyed before
        // it.
        QMap<QString, std::shared_ptr<BodyRoom::Hold>> holds;
        // Any word other than the first three reads as TooMany, so a misspelt verdict is not
        // caught here.
        const auto verdictOf = [](const QString& word) {
            return word == "fits"    ? BodyRoom::Verdict::Fits
                   : word == "disk"  ? BodyRoom::Verdict::NoDisk
                   : word == "quota" ? BodyRoom::Verdict::NoQuota
                                     : BodyRoom::Verdict::TooMany;
        };
        for (const QString& step : steps) {
            const QStringList part = step.split(' ');
            const QByteArray what = step.toUtf8();
            if (part[0] == "free") {
                free = part[1].toLongLong();
            } else if (part[0] == "reserve" || part[0] == "chunked") {
                const bool chunked = part[0] == "chunked";
                BodyRoom::Verdict verdict{};
                const QStringList who = part[2].split('@');  // ACCOUNT or ACCOUNT@ADDRESS
                // "1@p" is account 1 at address p; a plain "2" is used as both account and
                // address. A chunked step has no length, so its quota stands one place earlier.
                auto hold = room.reserve(
                    who[0].toLongLong(), who.value(1, who[0]).toStdString(),
                    chunked ? std::nullopt : std::optional<std::uint64_t>(part[3].toULongLong()),
                    part[chunked ? 3 : 4].toULongLong(), verdict);
                // Chunked steps name no verdict, since they are all expected to fit.
                const auto expected = chunked ? BodyRoom::Verdict::Fits : verdictOf(part[5]);
                QVERIFY2(verdict == expected, what.constData());
                QVERIFY2((hold != nullptr) == (expected == BodyRoom::Verdict::Fits),
                         what.constData());
                // A refused body leaves no entry, so a later step can try the same name again.
                if (hold) {
                    holds[part[1]] = std::move(hold);
                }
            } else if (part[0] == "arrive") {
                // Checked first because operator[] would add a null hold for an unknown name, and
                // the next line would call through it.
                QVERIFY2(holds.contains(part[1]), what.constData());
                QVERIFY2(holds[part[1]]->arrived(part[2].toULongLong(), part[3] == "disk") ==
                             verdictOf(part[4]),
                         what.constData());
            } else if (part[0] == "end") {
                // The map has the test's only pointer to the hold, so removing it is what ends the
                // body.
                holds.remove(part[1]);
            } else if (part[0] == "left") {
                // In "left 50 but a" the name is the fourth word. A plain "left 20" passes null
                // and counts every body.
                const BodyRoom::Hold* own = part.size() > 2 ? holds.value(part[3]).get() : nullptr;
                QCOMPARE(room.freeAfterBodies(own), part[1].toULongLong());
            } else {
                // An unknown step fails the row instead of being passed over.
                QFAIL(what.constData());
            }
        }
    }
};

// No application object is made; the test needs no event loop.
QTEST_APPLESS_MAIN(TestBodyRoom)
#include "tst_bodyroom.moc"
