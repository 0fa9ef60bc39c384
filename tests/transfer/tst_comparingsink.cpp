// A download compared with a local file piece by piece.
#include <QTemporaryDir>
#include <QtTest>

#include "transfer/ComparingSink.h"

// Each row of compare_data() runs compare() once: `local` goes to a file, `received` goes to the
// sink in pieces.
class TestComparingSink : public QObject {
    Q_OBJECT
  private slots:
    void compare_data();
    void compare();
    void missingFileDoesNotOpen();
};

void TestComparingSink::compare_data() {
    QTest::addColumn<QByteArray>("local");
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<int>("piece");
    QTest::addColumn<bool>("matches");
    QByteArray big(100000, Qt::Uninitialized);
    for (int i = 0; i < big.size(); ++i) {
        // The i / 251 term keeps the pattern from repeating every 256 bytes: index 0 gives 0,
        // index 256 gives 1792 + 1, which is 1 as a byte.
        big[i] = char(i * 7 + i / 251);
    }
    QByteArray changedLate = big;
    changedLate[99999] = char(changedLate.at(99999) ^ 1);
    QTest::newRow("equal, one piece") << big << big << 100000 << true;
    QTest::newRow("equal, small pieces") << big << big << 7 << true;
    QTest::newRow("equal, pieces past the buffer") << big << big << 40000 << true;
    QTest::newRow("both empty") << QByteArray() << QByteArray() << 1 << true;
    QTest::newRow("last byte differs") << big << changedLate << 4096 << false;
    // All the bytes received are equal here, so only the missing last one can tell.
    QTest::newRow("received shorter") << big << big.left(99999) << 4096 << false;
    // Five pieces of 100 match the whole file; the sixth, a single byte, runs past its end.
    QTest::newRow("received longer") << big.left(500) << big.left(501) << 100 << false;
    // write() is never called, so matches() itself must notice the unread local byte.
    QTest::newRow("nothing received") << big.left(1) << QByteArray() << 1 << false;
}

void TestComparingSink::compare() {
    QFETCH(QByteArray, local);
    QFETCH(QByteArray, received);
    QFETCH(int, piece);
    QFETCH(bool, matches);
    QTemporaryDir dir;
    const QString path = dir.filePath("capa.png");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(local) == local.size());
    // Closing flushes the bytes to disk before the sink opens the same path.
    file.close();
    ComparingSink sink(path);
    QVERIFY(sink.open());
    for (qsizetype at = 0; at < received.size(); at += piece) {
        // The last piece may be shorter: 100000 bytes by 7 end with a piece of 5.
        const qsizetype size = std::min<qsizetype>(piece, received.size() - at);
        sink.write(received.constData() + at, std::size_t(size));
    }
    QCOMPARE(sink.matches(), matches);
}

void TestComparingSink::missingFileDoesNotOpen() {
    QTemporaryDir dir;
    ComparingSink sink(dir.filePath("nada.png"));
    QVERIFY(!sink.open());
}

QTEST_GUILESS_MAIN(TestComparingSink)
#include "tst_comparingsink.moc"
