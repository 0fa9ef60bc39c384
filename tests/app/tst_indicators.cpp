/*
 * Checks the small display parts of the form by setting values and reading back what is shown. The
 * lamp and the gauge are grabbed as images and sampled at chosen pixels, and the gauge is also
 * stepped through normal and odd ranges. The status line and the adventure list are filled through
 * the form and then read from the form or from the child widgets.
 */
#include <QLabel>
#include <QTest>

#include "app/AdventureList.h"
#include "app/Gauge.h"
#include "app/Lamp.h"
#include "support/FormFixture.h"

// The lamp, the gauge, the status line and the sorted adventure list.
class TestIndicators : public QObject {
    Q_OBJECT
  private slots:
    void lampColours_data();
    void lampColours();
    void gaugeNeverPassesItsMaximum_data();
    void gaugeNeverPassesItsMaximum();
    void gaugeDrawsDoneAndRemainingParts();
    void statusLineIsCutNotElided();
    void adventuresSortedIgnoringCase();
    void selectedAdventure();
};

void TestIndicators::lampColours_data() {
    QTest::addColumn<Lamp>("lamp");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("maroon") << Lamp::Maroon << QColor(128, 0, 0);
    QTest::newRow("lime") << Lamp::Lime << QColor(0, 255, 0);
    QTest::newRow("red") << Lamp::Red << QColor(255, 0, 0);
}

void TestIndicators::lampColours() {
    QFETCH(Lamp, lamp);
    QFETCH(QColor, colour);
    FormFixture fixture;
    // Starts from a known colour, so maroon and lime need a real change, while the red row sets
    // the same colour twice.
    fixture.form->setLamp(Lamp::Red);
    fixture.form->setLamp(lamp);
    const QImage shown = fixture.child<LampWidget>("Led")->grab().toImage();
    QCOMPARE(shown.size(), QSize(15, 8));
    QCOMPARE(shown.pixelColor(7, 4), colour);
    // Opposite corners are black in each state: the frame does not take the lamp's colour.
    QCOMPARE(shown.pixelColor(0, 0), QColor(Qt::black));
    QCOMPARE(shown.pixelColor(14, 7), QColor(Qt::black));
}

void TestIndicators::gaugeNeverPassesItsMaximum_data() {
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("filled");
    // A full bar is 78 pixels and fractions are dropped: 1 of 4 gives 19.5, so 19.
    QTest::newRow("part way") << 0 << 4 << 1 << 1 << 19;
    QTest::newRow("to the end") << 0 << 3 << 3 << 3 << 78;
    QTest::newRow("past the end") << 0 << 3 << 10 << 3 << 78;
    // The fill counts from the minimum: 15 in 10 to 20 is half, so 39.
    QTest::newRow("offset range") << 10 << 20 << 5 << 15 << 39;
    QTest::newRow("empty range") << 0 << 0 << 4 << 0 << 0;
    // With the maximum below the minimum, steps change nothing and the bar stays empty, as for the
    // empty range.
    QTest::newRow("inverted range") << 5 << 2 << 4 << 5 << 0;
}

void TestIndicators::gaugeNeverPassesItsMaximum() {
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, steps);
    QFETCH(int, progress);
    QFETCH(int, filled);
    FormFixture fixture;
    GaugeWidget* gauge = fixture.child<GaugeWidget>("G1");
    QCOMPARE(gauge->minimum(), 0);
    QCOMPARE(gauge->maximum(), 100);
    QCOMPARE(gauge->progress(), 0);
    fixture.form->setGaugeVisible(true);
    fixture.form->setGaugeRange(minimum, maximum);
    // Stepping starts from the minimum, so five steps from 10 end at 15.
    fixture.form->setGaugeProgress(minimum);
    for (int i = 0; i < steps; ++i) {
        fixture.form->StepGauge();
    }
    QCOMPARE(gauge->progress(), progress);
    QCOMPARE(gauge->filledWidth(), filled);
    // Painting must also work for ranges with no length.
    QVERIFY(!gauge->grab().toImage().isNull());
}

void TestIndicators::gaugeDrawsDoneAndRemainingParts() {
    GaugeWidget gauge;
    gauge.resize(80, 8);
    gauge.setRange(0, 2);
    // One step of two fills 39 of the 78 inner pixels, so x = 10 is in the done part and x = 70 in
    // the remaining one.
    gauge.step();
    const QImage shown = gauge.grab().toImage();
    QCOMPARE(shown.pixelColor(0, 0), QColor(Qt::black));
    QCOMPARE(shown.pixelColor(79, 4), QColor(Qt::black));
    QCOMPARE(shown.pixelColor(10, 4), QColor(0, 0, 255));
    QCOMPARE(shown.pixelColor(70, 4), QColor(255, 128, 0));
}

void TestIndicators::statusLineIsCutNotElided() {
    FormFixture fixture;
    QLabel* msg = fixture.child<QLabel>("Msg");
    const QString longText = QString(200, QLatin1Char('x'));
    fixture.form->setText(Ctl::Msg, longText);
    // The full text is kept, and the label neither grows nor wraps to fit it.
    QCOMPARE(fixture.form->text(Ctl::Msg), longText);
    QCOMPARE(msg->geometry(), QRect(10, 486, 730, 26));
    QVERIFY(!msg->wordWrap());
}

void TestIndicators::adventuresSortedIgnoringCase() {
    FormFixture fixture;
    TForm1& form = *fixture.form;
    form.addAdventure(QStringLiteral("zeta - ZT"));
    form.addAdventure(QStringLiteral("Beta"));
    // An empty line is a valid entry and sorts first.
    form.addAdventure(QString());
    form.addAdventure(QStringLiteral("alfa - AL"));
    form.addAdventure(QStringLiteral("BETA"));
    // Beta and BETA differ only in case and both stay; Beta, added first, comes first.
    const QStringList expected{QString(), QStringLiteral("alfa - AL"), QStringLiteral("Beta"),
                               QStringLiteral("BETA"), QStringLiteral("zeta - ZT")};
    QCOMPARE(fixture.child<AdventureList>("Advs")->lines(), expected);
    form.clearAdventures();
    QCOMPARE(fixture.child<AdventureList>("Advs")->lines(), QStringList());
}

void TestIndicators::selectedAdventure() {
    FormFixture fixture;
    TForm1& form = *fixture.form;
    QCOMPARE(form.selectedAdventure(), std::nullopt);
    form.addAdventure(QStringLiteral("b"));
    form.addAdventure(QStringLiteral("a"));
    // Adding lines must not select one.
    QCOMPARE(form.selectedAdventure(), std::nullopt);
    // Rows follow the sorted order, so row 1 is "b" although it was added first.
    fixture.child<AdventureList>("Advs")->setCurrentRow(1);
    QCOMPARE(form.selectedAdventure(), std::optional<QString>(QStringLiteral("b")));
}

QTEST_MAIN(TestIndicators)
#include "tst_indicators.moc"
