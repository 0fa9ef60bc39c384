/*
 * Checks image buttons at two levels. The signal order is read from a button standing alone,
 * driven by short text scripts; the rest uses a whole form, where a press changes the face and
 * clears the status line, and a left click may open a page. Captions are located by comparing a
 * painted face with its bare template, bt0 for the raised state and bt1 for the pressed one, so
 * the painting checks depend on those templates staying unchanged, which the last test verifies.
 */
#include <QFontMetrics>
#include <QLabel>
#include <QTest>

#include "support/FormFixture.h"

// The image buttons: mouse event order, faces and captions.
class TestImageButton : public QObject {
    Q_OBJECT
  private slots:
    void mouseEventOrder_data();
    void mouseEventOrder();
    void clickOnlyOnLeftReleaseInside_data();
    void clickOnlyOnLeftReleaseInside();
    void anyPressClearsStatusLine_data();
    void anyPressClearsStatusLine();
    void everyButtonHasItsReleasedFaceAfterStartUp();
    void captionPosition_data();
    void captionPosition();
    void captionWiderThanTheFaceIsCutAtBothEdges();
    void emptyCaptionShowsTheBareFace();
    void templatesNeverChange();
};

namespace {

// Mouse steps as "press:L:in" ... (kind:button:where); returns the signals seen, in order.
QStringList replay(const QString& steps) {
    // This button has no form around it, so the recorded order is that of its own signals.
    ImageButton button(QStringLiteral("teste"));
    QStringList seen;
    QObject::connect(&button, &Picture::pressed, [&] { seen << QStringLiteral("press"); });
    QObject::connect(&button, &Picture::clicked, [&] { seen << QStringLiteral("click"); });
    QObject::connect(&button, &Picture::released, [&] { seen << QStringLiteral("release"); });
    for (const QString& step : steps.split(QLatin1Char(' '))) {
        const QStringList part = step.split(QLatin1Char(':'));
        // A letter other than L or R means the middle button.
        const Qt::MouseButton mouse = part.at(1) == QLatin1String("L")   ? Qt::LeftButton
                                      : part.at(1) == QLatin1String("R") ? Qt::RightButton
                                                                         : Qt::MiddleButton;
        // The point (45, 12) is the middle of a 90 by 24 face, while x = 200 lies beyond its right
        // edge.
        const QPoint at = part.at(2) == QLatin1String("in") ? QPoint(45, 12) : QPoint(200, 12);
        if (part.at(0) == QLatin1String("press")) {
            QTest::mousePress(&button, mouse, {}, at);
        } else if (part.at(0) == QLatin1String("dbl")) {
            QTest::mouseDClick(&button, mouse, {}, at);
        } else {
            // A kind other than press or dbl is taken as a release.
            QTest::mouseRelease(&button, mouse, {}, at);
        }
    }
    return seen;
}

// QImage equality also depends on the pixel format, so both sides are brought to one format before
// they are compared.
QImage rgb(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB888);
}

// The caption's pixels: where a face differs from its bare template.
QRect captionPixels(const QImage& face, const QImage& bare) {
    const QImage a = rgb(face);
    const QImage b = rgb(bare);
    // Starts as a null rectangle and grows by one pixel at a time into the box around all
    // differences. Equal images leave it null, which callers can detect with isValid(). Both
    // images must have the same size, as the loops follow the first one.
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

// Set up here and not taken from the form, so the expected positions are worked out separately
// from the painting being tested.
QFont independentCaptionFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setBold(true);
    return font;
}

}  // namespace

void TestImageButton::mouseEventOrder_data() {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("seen");
    const QStringList pressClickRelease{"press", "click", "release"};
    QTest::newRow("left click") << "press:L:in release:L:in" << pressClickRelease;
    QTest::newRow("left released outside")
        << "press:L:in release:L:out" << QStringList{"press", "release"};
    QTest::newRow("right") << "press:R:in release:R:in" << QStringList{"press", "release"};
    QTest::newRow("middle") << "press:M:in release:M:in" << QStringList{"press", "release"};
    // Qt 6 delivers the second press, then the double-click event.
    QTest::newRow("double click, press then double")
        << "press:L:in release:L:in press:L:in dbl:L:in release:L:in"
        << QStringList{"press", "click", "release", "press", "press", "release"};
    QTest::newRow("double click, double alone")
        << "press:L:in release:L:in dbl:L:in release:L:in"
        << QStringList{"press", "click", "release", "press", "release"};
    // The release that ends a double click gives no click, but the next full press and release
    // must give one again.
    QTest::newRow("click after a double click")
        << "press:L:in release:L:in dbl:L:in release:L:in press:L:in release:L:in"
        << QStringList{"press",   "click", "release", "press",
                       "release", "press", "click",   "release"};
    // A left release inside is not enough for a click: the press before it must have been a left
    // one too.
    QTest::newRow("left release after right press")
        << "press:R:in release:L:in" << QStringList{"press", "release"};
}

void TestImageButton::mouseEventOrder() {
    QFETCH(QString, steps);
    QFETCH(QStringList, seen);
    QCOMPARE(replay(steps), seen);
}

void TestImageButton::clickOnlyOnLeftReleaseInside_data() {
    QTest::addColumn<Qt::MouseButton>("mouse");
    QTest::addColumn<QPoint>("releaseAt");
    QTest::addColumn<bool>("opensPage");
    QTest::newRow("left inside") << Qt::LeftButton << QPoint(40, 10) << true;
    // The face is 24 pixels high, so y = 60 is below it.
    QTest::newRow("left outside") << Qt::LeftButton << QPoint(40, 60) << false;
    QTest::newRow("right inside") << Qt::RightButton << QPoint(40, 10) << false;
    QTest::newRow("middle inside") << Qt::MiddleButton << QPoint(40, 10) << false;
}

void TestImageButton::clickOnlyOnLeftReleaseInside() {
    QFETCH(Qt::MouseButton, mouse);
    QFETCH(QPoint, releaseAt);
    QFETCH(bool, opensPage);
    FormFixture fixture;
    ImageButton* btGen = fixture.child("btGen");
    const QImage released = btGen->image();

    QTest::mousePress(btGen, mouse, {}, QPoint(40, 10));
    // The face changes on the press, but the page must wait for the release.
    QVERIFY(btGen->image() != released);
    QCOMPARE(fixture.form->currentPage(), Page::Abertura);
    QTest::mouseRelease(btGen, mouse, {}, releaseAt);

    QCOMPARE(fixture.form->currentPage(), opensPage ? Page::LoadAdv : Page::Abertura);
    // The raised face comes back after each release, whether or not it counted as a click.
    QCOMPARE(btGen->image(), released);
}

void TestImageButton::anyPressClearsStatusLine_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<Qt::MouseButton>("mouse");
    QTest::newRow("btVp2, no click action") << "btVp2" << Qt::LeftButton;
    QTest::newRow("btGen right button") << "btGen" << Qt::RightButton;
    QTest::newRow("btEsp middle button") << "btEsp" << Qt::MiddleButton;
    QTest::newRow("hidden btInt") << "btInt" << Qt::RightButton;
}

void TestImageButton::anyPressClearsStatusLine() {
    QFETCH(QString, button);
    QFETCH(Qt::MouseButton, mouse);
    FormFixture fixture;
    fixture.form->setText(Ctl::Msg, QStringLiteral("Tente novamente!"));
    // The press alone must clear the line, so no release follows. The temporary byte array lives
    // until the end of the whole statement, which keeps the name pointer valid during the call.
    QTest::mousePress(fixture.child(button.toLatin1().constData()), mouse, {}, QPoint(5, 5));
    QCOMPARE(fixture.form->text(Ctl::Msg), QString());
}

void TestImageButton::everyButtonHasItsReleasedFaceAfterStartUp() {
    FormFixture fixture;
    const QImage bare = fixture.child<Picture>("bt0")->image();
    // Finds the buttons by type, so adding or removing one in the form means changing the count
    // below.
    const QList<ImageButton*> buttons = fixture.form->findChildren<ImageButton*>();
    QCOMPARE(buttons.size(), 13);
    for (ImageButton* button : buttons) {
        const QImage face = rgb(button->image());
        QCOMPARE(face.size(), QSize(90, 24));
        QCOMPARE(button->size(), QSize(90, 24));
        // A black caption on the raised face, within its height.
        const QRect caption = captionPixels(face, bare);
        QVERIFY2(caption.isValid(), qPrintable(button->objectName()));
        // Smooth edges mix the caption with the face, so a single pure black pixel inside the box
        // is enough. Both loops stop at the first one.
        bool black = false;
        for (int y = caption.top(); y <= caption.bottom() && !black; ++y) {
            for (int x = caption.left(); x <= caption.right() && !black; ++x) {
                black = face.pixelColor(x, y) == QColor(Qt::black);
            }
        }
        QVERIFY2(black, qPrintable(button->objectName()));
        QVERIFY(button->toolTip().isEmpty());
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    }
}

void TestImageButton::captionPosition_data() {
    QTest::addColumn<QString>("caption");
    // Covers wide and very narrow words, with both odd and even amounts of space left over when
    // centring.
    for (const char* caption : {"criar", "acessar", "selecionar", "upload", "Il", "W", "i"}) {
        QTest::newRow(caption) << QString::fromLatin1(caption);
    }
}

void TestImageButton::captionPosition() {
    QFETCH(QString, caption);
    FormFixture fixture;
    ImageButton button(caption);
    const QFontMetrics metrics(independentCaptionFont());
    const int width = metrics.horizontalAdvance(caption);
    // Centres the advance width with integer division: a caption 40 wide starts at 25, one 41 wide
    // starts at 24.
    const int left = (90 - width) / 2;
    // The ink box is relative to the start of the text and its baseline, so its top is normally
    // negative and its left may differ from zero.
    const QRect ink = metrics.tightBoundingRect(caption);

    fixture.form->PaintButtonUp(&button, Qt::black);
    const QRect up = captionPixels(button.image(), fixture.child<Picture>("bt0")->image());
    fixture.form->PaintButtonDown(&button, Qt::white);
    // Each state is compared with its own template, so differences between the two bare faces
    // don't count as caption.
    const QRect down = captionPixels(button.image(), fixture.child<Picture>("bt1")->image());

    // Antialiased edges may reach one pixel beyond the ink box.
    QVERIFY2(
        qAbs(up.left() - (left + ink.left())) <= 1,
        qPrintable(QStringLiteral("left %1, expected %2").arg(up.left()).arg(left + ink.left())));
    // The baseline lies at 4 plus the ascent. With an ascent of 11 and an ink top of -9, the first
    // inked row would be 6.
    const int top = 4 + metrics.ascent() + ink.top();
    QVERIFY2(qAbs(up.top() - top) <= 1,
             qPrintable(QStringLiteral("top %1, expected %2").arg(up.top()).arg(top)));
    // Pressed: the same caption two pixels left and two down.
    QCOMPARE(down.topLeft(), up.topLeft() + QPoint(-2, 2));
    // An equal size shows that the shift cut nothing off.
    QCOMPARE(down.size(), up.size());
}

void TestImageButton::captionWiderThanTheFaceIsCutAtBothEdges() {
    FormFixture fixture;
    const QString caption = QStringLiteral("WWWWWWWWWWWWWW");
    // Makes sure that the font in use really makes the caption too wide. A width of 150 would give
    // a left position of (90 - 150) / 2 = -30, so it runs over both sides.
    QVERIFY(QFontMetrics(independentCaptionFont()).horizontalAdvance(caption) > 90);
    ImageButton button(caption);
    fixture.form->PaintButtonUp(&button, Qt::black);
    const QImage face = rgb(button.image());
    QCOMPARE(face.size(), QSize(90, 24));
    const QRect ink = captionPixels(face, fixture.child<Picture>("bt0")->image());
    QCOMPARE(ink.left(), 0);
    // QRect::right() is the last column inside the box, hence 89 for a face 90 wide.
    QCOMPARE(ink.right(), 89);
}

// With no text to draw, painting must give the template itself in both states.
void TestImageButton::emptyCaptionShowsTheBareFace() {
    FormFixture fixture;
    ImageButton button{QString()};
    fixture.form->PaintButtonUp(&button, Qt::black);
    QCOMPARE(rgb(button.image()), rgb(fixture.child<Picture>("bt0")->image()));
    fixture.form->PaintButtonDown(&button, Qt::white);
    QCOMPARE(rgb(button.image()), rgb(fixture.child<Picture>("bt1")->image()));
}

void TestImageButton::templatesNeverChange() {
    FormFixture fixture;
    // Deep copies, so the reference images share no pixel data with the form's own.
    const QImage up = fixture.child<Picture>("bt0")->image().copy();
    const QImage down = fixture.child<Picture>("bt1")->image().copy();
    ImageButton* btGen = fixture.child("btGen");
    ImageButton* btCrc = fixture.child("btCrc");
    const QImage genAtStart = btGen->image().copy();
    const QImage crcAtStart = btCrc->image().copy();
    // Repeats the presses so that small leftovers would add up. Even rounds use the left button
    // and odd rounds the right one, so both the click path and the plain press and release path
    // are covered.
    for (int i = 0; i < 40; ++i) {
        const Qt::MouseButton mouse = i % 2 ? Qt::RightButton : Qt::LeftButton;
        QTest::mousePress(btGen, mouse, {}, QPoint(3, 3));
        // A second button pressed while the first one is down draws on its own copy.
        QTest::mousePress(btCrc, Qt::RightButton, {}, QPoint(3, 3));
        // Released while btGen is still down, so the two presses are nested and neither may
        // disturb the other's face.
        QTest::mouseRelease(btCrc, Qt::RightButton, {}, QPoint(3, 3));
        QTest::mouseRelease(btGen, mouse, {}, QPoint(3, 3));
    }
    QCOMPARE(fixture.child<Picture>("bt0")->image(), up);
    QCOMPARE(fixture.child<Picture>("bt1")->image(), down);
    QCOMPARE(btGen->image(), genAtStart);
    QCOMPARE(btCrc->image(), crcAtStart);
}

QTEST_MAIN(TestImageButton)
#include "tst_imagebutton.moc"
