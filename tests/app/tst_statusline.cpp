/*
 * Paints texts into the form's Msg label and compares the grabbed pixels. A text with line breaks
 * has to give the same image as its first line alone, while the form still returns the whole text.
 * A separate label from makeLabel then fixes what a single line has to look like.
 */
#include <QImage>
#include <QLabel>
#include <QTest>

#include "app/TypeStyles.h"
#include "support/FormFixture.h"

// The status line Msg is one line: a text with line breaks shows its first line where a
// one-line text shows, and nothing below it.
class TestStatusLine : public QObject {
    Q_OBJECT
  private slots:
    void firstLineStaysInPlace_data();
    void firstLineStaysInPlace();
    void oneLineIsPaintedAsAPlainTopAlignedLabel();

  private:
    static QImage shown(FormFixture& fixture, const QString& text);
    static QList<int> inkRows(const QImage& image);
};

// Goes through the form's setText, so whatever it does to the text is part of the picture. One
// pixel format for all grabs lets images be compared directly.
QImage TestStatusLine::shown(FormFixture& fixture, const QString& text) {
    fixture.form->setText(Ctl::Msg, text);
    return fixture.child<QLabel>("Msg")->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Lists each row with at least one pixel off the exact background grey, top to bottom; a blank
// label gives an empty list.
QList<int> TestStatusLine::inkRows(const QImage& image) {
    const QRgb background = qRgb(198, 198, 198);
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background) {
                rows << y;
                break;
            }
        }
    }
    return rows;
}

void TestStatusLine::firstLineStaysInPlace_data() {
    QTest::addColumn<QString>("oneLine");
    QTest::addColumn<QString>("text");
    QTest::newRow("CR LF at the end") << "Ok"
                                      << "Ok\r\n";
    QTest::newRow("CR LF and more") << "Ok"
                                    << "Ok\r\nmais";
    QTest::newRow("LF and more") << "Ok"
                                 << "Ok\nmais";
    QTest::newRow("CR and more") << "Ok"
                                 << "Ok\rmais";
    // Accents and brackets reach far up and down, so a second line showing even in part would
    // leave ink.
    QTest::newRow("tall letters below") << "Ok"
                                        << "Ok\r\nÁgil Édito"
                                           "\r\n|[]{}";
    QTest::newRow("empty first line") << ""
                                      << "\r\nMais";
    QTest::newRow("failure text") << "Tente novamente!"
                                  << "Tente novamente!\r\n\r\nfim";
}

void TestStatusLine::firstLineStaysInPlace() {
    QFETCH(QString, oneLine);
    QFETCH(QString, text);
    FormFixture fixture;
    const QImage expected = shown(fixture, oneLine);
    const QImage actual = shown(fixture, text);
    // Keeps the comparison from passing on two blank images: "Ok" must leave ink, the empty line
    // none.
    QCOMPARE(inkRows(expected).isEmpty(), oneLine.isEmpty());
    QCOMPARE(actual.size(), QSize(730, 26));
    // Compared before the whole images, so a shifted line fails with its row numbers.
    QCOMPARE(inkRows(actual), inkRows(expected));
    QCOMPARE(actual, expected);
    QCOMPARE(fixture.form->text(Ctl::Msg), text);
}

void TestStatusLine::oneLineIsPaintedAsAPlainTopAlignedLabel() {
    FormFixture fixture;
    const QString text = QStringLiteral("Seus dados e seus adventures integrados!");
    const QImage actual = shown(fixture, text);
    // Without a parent the label belongs to the unique_ptr alone.
    const std::unique_ptr<QLabel> plain(
        makeLabel(nullptr, TypeStyle::Status, text, QRect(0, 0, 730, 26)));
    QCOMPARE(actual, plain->grab().toImage().convertToFormat(QImage::Format_RGB32));
    QCOMPARE(fixture.child<QLabel>("Msg")->alignment(), Qt::AlignLeft | Qt::AlignTop);
}

QTEST_MAIN(TestStatusLine)
#include "tst_statusline.moc"
