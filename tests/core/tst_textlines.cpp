/*
 * Checks how text is split into lines, trimmed, passed to and from Windows-1252, and measured with
 * CR LF breaks. A check that takes rows has a twin with the _data suffix: Qt Test runs the twin
 * first, then the check once per row, which fetches its columns by name. Column names and types
 * must therefore agree in both. The checks share no state.
 */
#include <QTest>

#include "common/Win1252.h"
#include "core/Failure.h"
#include "core/TextLines.h"

class TestTextLines : public QObject {
    Q_OBJECT
  private slots:
    void splitting_data();
    void splitting();
    void missingLineFails();
    void lineCap_data();
    void lineCap();
    void win1252RoundTrip();
    void win1252Known_data();
    void win1252Known();
    void crLfSizeInPieces_data();
    void crLfSizeInPieces();
    void trimControl_data();
    void trimControl();
};

void TestTextLines::splitting_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("one line no break") << QByteArray("Ok") << QStringList{"Ok"};
    QTest::newRow("crlf at end adds none") << QByteArray("Ok\r\n") << QStringList{"Ok"};
    QTest::newRow("two breaks at end") << QByteArray("Ok\r\n\r\n") << QStringList{"Ok", ""};
    QTest::newRow("lone cr") << QByteArray("a\rb") << QStringList{"a", "b"};
    QTest::newRow("lone lf") << QByteArray("a\nb\n") << QStringList{"a", "b"};
    QTest::newRow("lf cr is two breaks") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
    QTest::newRow("mixed") << QByteArray("a\r\nb\rc\nd") << QStringList{"a", "b", "c", "d"};
    // The length is given because a QByteArray made from a plain literal stops at the first NUL.
    // Of these 7 bytes only the 3 before the NUL are split, giving a and b.
    QTest::newRow("nul ends text") << QByteArray("a\nb\0c\nd", 7) << QStringList{"a", "b"};
    QTest::newRow("nul first") << QByteArray("\0abc", 4) << QStringList();
    QTest::newRow("only break") << QByteArray("\n") << QStringList{""};
    QTest::newRow("blanks kept") << QByteArray(" a \r\n\tb") << QStringList{" a ", "\tb"};
    QTest::newRow("cr before nul") << QByteArray("a\r\0\nb", 5) << QStringList{"a"};
}

void TestTextLines::splitting() {
    QFETCH(QByteArray, text);
    QFETCH(QStringList, lines);
    QCOMPARE(splitLines(replyText(text)), lines);
    QList<QByteArray> byteLines = splitLines(text);
    QStringList asText;
    for (const QByteArray& line : byteLines) {
        asText << QString::fromLatin1(line);
    }
    QCOMPARE(asText, lines);
}

void TestTextLines::missingLineFails() {
    ReplyLines lines(QStringLiteral("Ok\r\nsecond"));
    QCOMPARE(lines.line(2), QStringLiteral("second"));
    QVERIFY_THROWS_EXCEPTION(Failure, lines.line(3));
    QVERIFY_THROWS_EXCEPTION(Failure, ReplyLines(QString()).line(1));
}

void TestTextLines::lineCap_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qsizetype>("lines");  // -1: refused
    // A break at the end opens no further line, so this is exactly kMaxLines lines. Appending b or
    // a bare CR LF makes it kMaxLines + 1, which is refused.
    const QByteArray atCap = QByteArray("a\n").repeated(kMaxLines);
    QTest::newRow("at the cap") << atCap << kMaxLines;
    QTest::newRow("at the cap, empty lines") << QByteArray(kMaxLines, '\n') << kMaxLines;
    QTest::newRow("one more, unbroken") << atCap + "b" << qsizetype(-1);
    QTest::newRow("one more, broken") << atCap + "\r\n" << qsizetype(-1);
    QTest::newRow("millions of one-character lines")
        << QByteArray("a\r\n").repeated(3'000'000) << qsizetype(-1);
    // Only what stands before the NUL counts toward the cap: one line, whatever follows.
    QTest::newRow("past the cap after a nul") << QByteArray("a\0", 2) + atCap + "b" << qsizetype(1);
}

void TestTextLines::lineCap() {
    QFETCH(QByteArray, text);
    QFETCH(qsizetype, lines);
    if (lines >= 0) {
        QCOMPARE(splitLines(text).size(), lines);
        QCOMPARE(ReplyLines(replyText(text)).count(), lines);
        return;
    }
    QVERIFY_THROWS_EXCEPTION(Failure, splitLines(text));
    QVERIFY_THROWS_EXCEPTION(Failure, ReplyLines(replyText(text)));
    // The macro above checks only the exception's type; catching it by hand gives access to the
    // message, which must name the cap.
    try {
        splitLines(replyText(text));
        QFAIL("a text over the cap was split");
    } catch (const Failure& failure) {
        QVERIFY2(failure.text().contains(QString::number(kMaxLines)), qPrintable(failure.text()));
    }
}

void TestTextLines::win1252RoundTrip() {
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i) {
        all[i] = char(i);
    }
    // This covers the byte values Windows-1252 leaves unassigned too, such as 0x81: they must
    // survive decoding and encoding.
    QCOMPARE(toWin1252(fromWin1252(all)), all);
}

void TestTextLines::win1252Known_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("c cedilla") << QStringLiteral("ç") << QByteArray("\xE7");
    QTest::newRow("a tilde") << QStringLiteral("ã") << QByteArray("\xE3");
    QTest::newRow("euro") << QStringLiteral("€") << QByteArray("\x80");
    QTest::newRow("outside") << QStringLiteral("日") << QByteArray("?");
}

void TestTextLines::win1252Known() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(toWin1252(text), bytes);
    // A character with no Windows-1252 byte became a question mark, and the way back cannot
    // restore it.
    if (bytes != "?") {
        QCOMPARE(fromWin1252(bytes), text);
    }
}

void TestTextLines::trimControl_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("crlf") << QStringLiteral("Ok\r\n") << QStringLiteral("Ok");
    QTest::newRow("blanks and tabs") << QStringLiteral(" \tOk \x01") << QStringLiteral("Ok");
    QTest::newRow("inner kept") << QStringLiteral(" a b ") << QStringLiteral("a b");
    // The literals are split because a hex escape takes in the hex digits that follow, so the a
    // would join 7F. QString::trimmed would strip the no-break space 0xA0; trimControl must keep
    // it.
    QTest::newRow("above 32 kept") << QStringLiteral(
                                          "\x7F"
                                          "a\xA0")
                                   << QStringLiteral(
                                          "\x7F"
                                          "a\xA0");
    QTest::newRow("only blanks") << QStringLiteral("  \r\n") << QString();
}

void TestTextLines::trimControl() {
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    // The leading colons reach the free function; the bare name would find this test slot.
    QCOMPARE(::trimControl(text), trimmed);
}

// Counted in pieces cut anywhere, the size is the size of the text as it is sent.
void TestTextLines::crLfSizeInPieces_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("LF breaks") << QByteArray("linha 1\nlinha 2\n");
    QTest::newRow("CR LF breaks") << QByteArray("a\r\nb\r\n");
    QTest::newRow("lone CRs") << QByteArray("a\rb\r");
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb");
    QTest::newRow("LF CR") << QByteArray("a\n\rb");
    QTest::newRow("NUL ends it") << QByteArray("a\r\nb\0c\nd", 9);
}

void TestTextLines::crLfSizeInPieces() {
    QFETCH(QByteArray, text);
    const qint64 sent = withCrLfBreaks(text).size();
    // Cuts run from 0 to the full size, so either piece may be empty. In the CR LF row a cut at 2
    // parts the first CR from its LF, and the pair must still count as one break.
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        CrLfSize size;
        // After false the rest is not fed, so the size must already be final.
        if (size.add(text.constData(), cut)) {
            size.add(text.constData() + cut, text.size() - cut);
        }
        QCOMPARE(size.size(), sent);
    }
}

QTEST_GUILESS_MAIN(TestTextLines)
#include "tst_textlines.moc"
