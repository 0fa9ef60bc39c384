/*
 * Checks which root address is taken from the command line and the environment, and how service
 * addresses are built on it. The choice rows pass both sources to chooseSiteRoot() as plain
 * values, so the environment of the test machine plays no part. The address test sets the root
 * through a settings object first, since ServiceRoot() and scriptAddress() are not given one.
 */
#include <QTest>

#include "net/ServiceAddress.h"
#include "support/ScopedProcessSettings.h"

class TestServiceAddress : public QObject {
    Q_OBJECT
  private slots:
    void choice_data();
    void choice();
    void addresses();
};

void TestServiceAddress::choice_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environment");  // null: unset
    QTest::addColumn<QString>("siteRoot");     // null: refused
    // One null string serves two columns: as environment it means the variable is not set, as site
    // root that the choice must be refused.
    const QString unset;
    QTest::newRow("default") << QStringList{"p"} << unset << "http://127.0.0.1:8080/";
    QTest::newRow("environment") << QStringList{"p"} << "http://example.test/"
                                 << "http://example.test/";
    QTest::newRow("option beats environment")
        << QStringList{"p", "--site-root", "http://a.test:81/x/"} << "http://b.test/"
        << "http://a.test:81/x/";
    QTest::newRow("option with equals")
        << QStringList{"p", "--site-root=http://a.test/"} << unset << "http://a.test/";
    QTest::newRow("no trailing slash")
        << QStringList{"p", "--site-root", "http://a.test"} << unset << unset;
    QTest::newRow("https refused")
        << QStringList{"p", "--site-root", "https://a.test/"} << unset << unset;
    // Between the second and the third slash, where the host belongs, there is nothing.
    QTest::newRow("no host") << QStringList{"p", "--site-root", "http:///"} << unset << unset;
    QTest::newRow("bad environment") << QStringList{"p"} << "ftp://a.test/" << unset;
    QTest::newRow("option without value") << QStringList{"p", "--site-root"} << unset << unset;
}

void TestServiceAddress::choice() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, environment);
    QFETCH(QString, siteRoot);
    // Null becomes nullopt, which keeps a variable that is not set apart from one set to an empty
    // text.
    const SiteRootChoice choice = chooseSiteRoot(
        arguments, environment.isNull() ? std::nullopt : std::optional<QString>(environment));
    // A refused row asks only for some error text; its wording is left open.
    if (siteRoot.isNull()) {
        QVERIFY(!choice.error.isEmpty());
    } else {
        QVERIFY2(choice.error.isEmpty(), qPrintable(choice.error));
        QCOMPARE(choice.siteRoot, siteRoot);
    }
}

void TestServiceAddress::addresses() {
    ScopedProcessSettings settings;
    settings.setSiteRoot(QStringLiteral("http://s.test/"));
    QCOMPARE(ServiceRoot(), QStringLiteral("http://s.test/velmora/zanpo/"));
    // The values go in as they are: the space, the & and the # are not percent-encoded at this
    // stage.
    QCOMPARE(scriptAddress(QStringLiteral("velLog.php"),
                           {{"Login", QStringLiteral("a b&c")}, {"Senha", QStringLiteral("ç#+=")}}),
             QStringLiteral("http://s.test/velmora/zanpo/velLog.php?Login=a b&c&Senha=ç#+="));
    // Each space becomes an underscore of its own, at the ends too, and two in a row give two.
    // Other white space, such as a tab, stays.
    QCOMPARE(nameForWire(QStringLiteral(" Ana  Maria ")), QStringLiteral("_Ana__Maria_"));
    QCOMPARE(nameForWire(QStringLiteral("a\tb")), QStringLiteral("a\tb"));
}

QTEST_GUILESS_MAIN(TestServiceAddress)
#include "tst_serviceaddress.moc"
