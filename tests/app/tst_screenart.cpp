#include <QApplication>
#include <QProcess>
#include <QTest>

#include "app/ArtCatalogue.h"
#include "app/ScreenArt.h"
#include "app/StoredArt.h"
#include "support/FormFixture.h"

// The art on screens of any device pixel ratio: the stored pieces at 1, drawn anew at 2.
class TestScreenArt : public QObject {
    Q_OBJECT
  private slots:
    void storedPiecesAtRatioOne();
    void drawnSharpAtRatioTwo_data();
    void drawnSharpAtRatioTwo();
    void windowAtTheScreensRatio();
    void windowAtScaleFactorTwo();
};

Q_DECLARE_METATYPE(Art::Piece)

namespace {

// The pixels alone, whatever the format and ratio they carry.
QImage pixels(const QImage& image) {
    QImage plain = image.convertToFormat(QImage::Format_RGB32);
    plain.setDevicePixelRatio(1);
    return plain;
}

// How many 2 x 2 blocks of `image` are not of one colour: none when it is an image of half the
// size enlarged pixel by pixel.
int finerBlocks(const QImage& image) {
    const QImage rgb = pixels(image);
    int count = 0;
    for (int y = 0; y + 1 < rgb.height(); y += 2) {
        for (int x = 0; x + 1 < rgb.width(); x += 2) {
            const QRgb corner = rgb.pixel(x, y);
            if (rgb.pixel(x + 1, y) != corner || rgb.pixel(x, y + 1) != corner ||
                rgb.pixel(x + 1, y + 1) != corner) {
                ++count;
            }
        }
    }
    return count;
}

// The 2 x 2 blocks where the caption's ink (what differs from the bare face) covers part of
// the block only: none when the caption was drawn at half the size and enlarged.
int partlyInkedBlocks(const QImage& face, const QImage& bare) {
    const QImage a = pixels(face);
    const QImage b = pixels(bare);
    int count = 0;
    for (int y = 0; y + 1 < a.height(); y += 2) {
        for (int x = 0; x + 1 < a.width(); x += 2) {
            int inked = 0;
            for (const QPoint& d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
                inked += a.pixel(x + d.x(), y + d.y()) != b.pixel(x + d.x(), y + d.y()) ? 1 : 0;
            }
            count += inked != 0 && inked != 4 ? 1 : 0;
        }
    }
    return count;
}

const Art::CatalogueEntry& entryOf(Art::Piece piece) {
    for (const Art::CatalogueEntry& entry : Art::catalogue()) {
        if (entry.piece == piece) {
            return entry;
        }
    }
    qFatal("no such piece");
}

}  // namespace

// At ratio 1 start-up paints nothing: the pieces are the stored ones, read where they lie.
void TestScreenArt::storedPiecesAtRatioOne() {
    for (const Art::CatalogueEntry& entry : Art::catalogue()) {
        const QImage piece = screenArt(entry.piece, 1);
        QVERIFY2(!piece.isNull(), entry.file);
        QCOMPARE(piece.constBits(), storedArt(entry.piece).constBits());
        QCOMPARE(piece.devicePixelRatio(), 1.0);
    }
}

void TestScreenArt::drawnSharpAtRatioTwo_data() {
    QTest::addColumn<Art::Piece>("piece");
    QTest::addColumn<bool>("framed");
    for (const Art::CatalogueEntry& entry : Art::catalogue()) {
        QTest::newRow(entry.file) << entry.piece << (entry.piece != Art::Piece::Opening);
    }
}

void TestScreenArt::drawnSharpAtRatioTwo() {
    QFETCH(Art::Piece, piece);
    QFETCH(bool, framed);
    const Art::CatalogueEntry& entry = entryOf(piece);
    const QImage drawn = screenArt(piece, 2);
    QCOMPARE(drawn.size(), entry.size * 2);
    QCOMPARE(drawn.devicePixelRatio(), 2.0);
    QCOMPARE(drawn.deviceIndependentSize().toSize(), entry.size);

    const QImage stored = storedArt(piece);
    QVERIFY(finerBlocks(drawn) > 0);
    QVERIFY(pixels(drawn) != pixels(stored.scaled(entry.size * 2)));
    QVERIFY(pixels(drawn) !=
            pixels(stored.scaled(entry.size * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    if (framed) {
        // The frame's one pixel is two device pixels wide on every edge, none cut off.
        const QImage small = pixels(stored);
        const QImage large = pixels(drawn);
        const int w = entry.size.width();
        const int h = entry.size.height();
        for (const QPoint& at :
             {QPoint(w / 2, 0), QPoint(w / 2, h - 1), QPoint(0, h / 2), QPoint(w - 1, h / 2)}) {
            for (const QPoint& d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
                QCOMPARE(QColor(large.pixel(at * 2 + d)), QColor(small.pixel(at)));
            }
        }
    }
}

// Runs at the ratio of this process's screen: 1 in the plain run, 2 in the child below.
void TestScreenArt::windowAtTheScreensRatio() {
    const qreal ratio = qApp->devicePixelRatio();
    const QByteArray expected = qgetenv("INTEGRADOR_TEST_RATIO");
    if (!expected.isEmpty()) {
        QCOMPARE(ratio, expected.toDouble());
    }
    FormFixture fixture;
    const QList<std::pair<const char*, QSize>> pictures{
        {"Imp", QSize(870, 520)}, {"Image1", QSize(740, 440)}, {"btFim", QSize(30, 22)},
        {"bf0", QSize(30, 22)},   {"bf1", QSize(30, 22)},      {"bt0", QSize(90, 24)},
        {"bt1", QSize(90, 24)},   {"btGen", QSize(90, 24)},    {"btEx2", QSize(90, 24)}};
    for (const auto& [name, size] : pictures) {
        const Picture* picture = fixture.child<Picture>(name);
        QCOMPARE(picture->size(), size);
        QCOMPARE(picture->image().devicePixelRatio(), ratio);
        QCOMPARE(picture->image().size(), size * ratio);
    }
    if (ratio == 1) {
        QCOMPARE(fixture.child<Picture>("Imp")->image().constBits(),
                 storedArt(Art::Piece::Background).constBits());
    } else {
        // The caption's edges fall between the window's pixels: drawn at the screen's ratio.
        QVERIFY(partlyInkedBlocks(fixture.child<Picture>("btGen")->image(),
                                  fixture.child<Picture>("bt0")->image()) > 10);
    }
}

void TestScreenArt::windowAtScaleFactorTwo() {
    if (!qEnvironmentVariableIsEmpty("INTEGRADOR_TEST_RATIO")) {
        QSKIP("the child itself");
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    environment.insert(QStringLiteral("INTEGRADOR_TEST_RATIO"), QStringLiteral("2"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("windowAtTheScreensRatio")});
    QVERIFY(child.waitForFinished(240000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             output.constData());
    QVERIFY2(output.contains("PASS   : TestScreenArt::windowAtTheScreensRatio()"),
             output.constData());
}

QTEST_MAIN(TestScreenArt)
#include "tst_screenart.moc"
