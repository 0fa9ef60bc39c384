#include <QResource>
#include <QTest>

#include "app/Art.h"
#include "app/StoredArt.h"
#include "support/PlatformTraits.h"

// The art compiled in at build time: exactly the pixels the drawing code makes.
class TestStoredArt : public QObject {
    Q_OBJECT
  private slots:
    void sameAsDrawn_data();
    void sameAsDrawn();
    void shownWhereStored();
};

Q_DECLARE_METATYPE(Art::Piece)

void TestStoredArt::sameAsDrawn_data() {
    QTest::addColumn<Art::Piece>("piece");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QImage>("drawn");
    QTest::newRow("background") << Art::Piece::Background << QSize(870, 520) << Art::background();
    QTest::newRow("opening picture") << Art::Piece::Opening << QSize(740, 440) << Art::opening();
    QTest::newRow("close released")
        << Art::Piece::CloseUp << QSize(30, 22) << Art::closeFace(false);
    QTest::newRow("close pressed")
        << Art::Piece::CloseDown << QSize(30, 22) << Art::closeFace(true);
    QTest::newRow("button released")
        << Art::Piece::ButtonUp << QSize(90, 24) << Art::buttonFace(false);
    QTest::newRow("button pressed")
        << Art::Piece::ButtonDown << QSize(90, 24) << Art::buttonFace(true);
}

void TestStoredArt::sameAsDrawn() {
    QFETCH(Art::Piece, piece);
    QFETCH(QSize, size);
    QFETCH(QImage, drawn);
    // The opening picture holds text: the window shows the stored pixels everywhere, but a
    // drawing made here matches them only where text is drawn as in the build.
    if (piece == Art::Piece::Opening && !drawsTextAsTheLinuxBuild()) {
        QSKIP("text is drawn otherwise here than where the art was stored");
    }
    const QImage stored = storedArt(piece);
    QVERIFY(!stored.isNull());
    QCOMPARE(stored.size(), size);
    QCOMPARE(stored.format(), drawn.format());
    QCOMPARE(stored, drawn);
}

// No copy of the pixels at start-up: every piece's image reads the rows the program holds.
void TestStoredArt::shownWhereStored() {
    for (const Art::CatalogueEntry& entry : Art::catalogue()) {
        const QResource resource(QLatin1String(Art::kResourceFolder) + QLatin1String(entry.file));
        QVERIFY2(resource.isValid(), entry.file);
        QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
        QCOMPARE(storedArt(entry.piece).constBits(), resource.data());
    }
}

QTEST_MAIN(TestStoredArt)
#include "tst_storedart.moc"
