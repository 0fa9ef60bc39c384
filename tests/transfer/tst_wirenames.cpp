// Names the unencoded request address can't carry intact, and why.
#include <QtTest>

#include "transfer/WireNames.h"

class TestWireNames : public QObject {
    Q_OBJECT
  private slots:
    void problems_data();
    void problems();
};

void TestWireNames::problems_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("mentions");  // one word of each reason, in order
    QTest::newRow("plain") << "sala_01" << QStringList{};
    QTest::newRow("Windows-1252 letters") << QString::fromUtf8("açãoé€") << QStringList{};
    QTest::newRow("dot and dash") << "capa-1.png" << QStringList{};
    QTest::newRow("blank") << "capa nova.png" << QStringList{"400"};
    QTest::newRow("ampersand") << "a&b" << QStringList{"\"&\""};
    QTest::newRow("plus") << "a+b" << QStringList{"\"+\""};
    QTest::newRow("hash") << "a#b" << QStringList{"\"#\""};
    QTest::newRow("percent") << "100%" << QStringList{"\"%\""};
    QTest::newRow("outside Windows-1252") << QString::fromUtf8("mapaΩ") << QStringList{"1252"};
    QTest::newRow("several") << QString::fromUtf8("a b&Ω") << QStringList{"400", "\"&\"", "1252"};
}

void TestWireNames::problems() {
    QFETCH(QString, name);
    QFETCH(QStringList, mentions);
    const QStringList found = wireNameProblems(name);
    QCOMPARE(found.size(), mentions.size());
    for (qsizetype i = 0; i < found.size(); ++i) {
        QVERIFY2(found.at(i).contains(mentions.at(i)), qPrintable(found.at(i)));
    }
}

QTEST_GUILESS_MAIN(TestWireNames)
#include "tst_wirenames.moc"
