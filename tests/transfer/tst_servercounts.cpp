/*
 * Pins down, row by row, how a "name|prefix" line is split, how many items and media names a list
 * reply counts, and which file names are plain or end like media. Raw replies pass through
 * replyText and splitLines before they are counted, so those rows depend on decoding and line
 * breaking as well. Each _data slot fills the table for the slot whose name it extends, which Qt
 * Test then runs once per row. The tests share no state, so rows can be added or moved freely.
 */
#include <QTest>

#include "core/TextLines.h"
#include "transfer/ServerCounts.h"

class TestServerCounts : public QObject {
    Q_OBJECT
  private slots:
    void adventureLine_data();
    void adventureLine();
    void listReplies_data();
    void listReplies();
    void media_data();
    void media();
    void downloadableNames_data();
    void downloadableNames();
};

void TestServerCounts::adventureLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("plain") << "Castelo|cast"
                           << "Castelo"
                           << "cast";
    QTest::newRow("blanks and tabs around the parts") << " \tCastelo Negro \t|\t cast  \t"
                                                      << "Castelo Negro"
                                                      << "cast";
    // Only the first bar separates; any later one belongs to the prefix.
    QTest::newRow("two bars") << "A|b|c "
                              << "A"
                              << "b|c";
    QTest::newRow("bar at the end") << "Nome|"
                                    << "Nome"
                                    << "";
    // Without a bar the whole text becomes the prefix and the name stays empty, not the other way
    // round.
    QTest::newRow("no bar") << "  solto  "
                            << ""
                            << "solto";
    QTest::newRow("only blanks") << "   "
                                 << ""
                                 << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
    // The \x01 goes but the \x7F stays, so not every control character is trimmed. In new rows, a
    // name starting with a hex digit such as "A" would be swallowed by the \x01 escape before it.
    QTest::newRow("control characters trimmed") << "\x01Nome|pfx\x7F"
                                                << "Nome"
                                                << "pfx\x7F";
    // QString::trimmed() would remove this space and keep the \x01 of the row above, so it cannot
    // stand in for the trimming expected here.
    QTest::newRow("non-breaking space kept") << "\u00A0Nome|pfx"
                                             << "\u00A0Nome"
                                             << "pfx";
}

void TestServerCounts::adventureLine() {
    QFETCH(QString, line);
    QFETCH(QString, name);
    QFETCH(QString, prefix);
    const AdventureLine split = splitAdventureLine(line);
    QCOMPARE(split.name, name);
    QCOMPARE(split.prefix, prefix);
}

void TestServerCounts::listReplies_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("items");
    QTest::newRow("empty reply counts 0") << QByteArray() << 0;
    QTest::newRow("status only") << QByteArray("Ok") << 0;
    // The first line is the status whatever it says, so an error counts no items.
    QTest::newRow("error of one line") << QByteArray("Senha errada!\r\n") << 0;
    QTest::newRow("two names") << QByteArray("Ok\r\na\r\nb") << 2;
    QTest::newRow("one trailing break") << QByteArray("Ok\r\na\r\nb\r\n") << 2;
    // One break at the end is forgiven; the second leaves an empty line that counts, so a, b and
    // the empty line make 3.
    QTest::newRow("two trailing breaks") << QByteArray("Ok\r\na\r\nb\r\n\r\n") << 3;
    QTest::newRow("lf only") << QByteArray("Ok\na\nb\n") << 2;
}

void TestServerCounts::listReplies() {
    QFETCH(QByteArray, reply);
    QFETCH(int, items);
    QCOMPARE(listedItems(splitLines(replyText(reply))), items);
}

void TestServerCounts::media_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("pictures");
    QTest::addColumn<int>("sounds");
    QTest::newRow("one of each kind")
        << QByteArray("Ok\r\na.png\r\nb.gif\r\nc.jpg\r\nd.wav\r\ne.mp3\r\nf.ogg") << 3 << 3;
    // Each line is tested for both kinds separately, so a single name can add to both counts.
    QTest::newRow("png and ogg in one line") << QByteArray("Ok\r\nx.png.ogg") << 1 << 1;
    QTest::newRow("capitals count nothing") << QByteArray("Ok\r\nA.PNG\r\nB.Ogg") << 0 << 0;
    // The mark may stand anywhere in the line, unlike in hasMediaExtension, which wants it at the
    // end.
    QTest::newRow("mark inside the name") << QByteArray("Ok\r\nfoto.jpg.bak") << 1 << 0;
    // a.png stands where the status belongs and is skipped, which leaves only b.wav.
    QTest::newRow("status line never counted") << QByteArray("a.png\r\nb.wav") << 0 << 1;
    QTest::newRow("one line reply") << QByteArray("x.png") << 0 << 0;
    QTest::newRow("other files") << QByteArray("Ok\r\njogo.exe\r\nleia.txt") << 0 << 0;
    QTest::newRow("empty reply") << QByteArray() << 0 << 0;
}

void TestServerCounts::media() {
    QFETCH(QByteArray, reply);
    QFETCH(int, pictures);
    QFETCH(int, sounds);
    const MediaCounts counts = countMedia(splitLines(replyText(reply)));
    QCOMPARE(counts.pictures, pictures);
    QCOMPARE(counts.sounds, sounds);
}

void TestServerCounts::downloadableNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<bool>("media");
    QTest::newRow("picture") << "mapa.png" << true << true;
    // Case is ignored here, whereas countMedia does not count "A.PNG". Sharing one check between
    // the two would break rows of one table or the other.
    QTest::newRow("upper case extension") << "MAPA.JPG" << true << true;
    QTest::newRow("sound") << "tema.Ogg" << true << true;
    QTest::newRow("program") << "jogo.exe" << true << false;
    QTest::newRow("mark not at the end") << "a.png.exe" << true << false;
    // The two answers are independent: a name with a path in it still has a media extension, so
    // neither check can replace the other.
    QTest::newRow("slash") << "../x.png" << false << true;
    QTest::newRow("backslash") << "..\\x.png" << false << true;
    QTest::newRow("colon") << "C:x.png" << false << true;
}

void TestServerCounts::downloadableNames() {
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QFETCH(bool, media);
    QCOMPARE(isPlainFileName(name), plain);
    QCOMPARE(hasMediaExtension(name), media);
}

QTEST_GUILESS_MAIN(TestServerCounts)
#include "tst_servercounts.moc"
