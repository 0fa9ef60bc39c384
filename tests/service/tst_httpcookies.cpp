// Which stored cookies go back with a request.
#include <QtTest>

#include "service/HttpCookies.h"

// Checks which cookies a jar keeps and which it sends back. Each row of cookieHeader_data starts
// with a fresh HttpCookies, stores its Set-Cookie values in order as replies from one host, then
// compares the Cookie header built for a request and the number of cookies held. The two results
// are separate because a cookie can be kept and yet not sent.
class TestHttpCookies : public QObject {
    Q_OBJECT

  private slots:
    void cookieHeader_data();
    void cookieHeader();
};

void TestHttpCookies::cookieHeader_data() {
    QTest::addColumn<QByteArrayList>("setCookies");  // as received from `replyHost`
    QTest::addColumn<QByteArray>("replyHost");
    QTest::addColumn<QByteArray>("requestHost");
    QTest::addColumn<QByteArray>("requestPath");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("stored");

    const QByteArray site = "trevanda.example";
    QTest::newRow("no domain: the reply's host") << QByteArrayList{"a=1; Path=/"} << site << site
                                                 << QByteArray("/x") << QByteArray("a=1") << 1;
    QTest::newRow("no domain: not sent to another host")
        << QByteArrayList{"a=1; Path=/"} << site << QByteArray("outro.example") << QByteArray("/x")
        << QByteArray() << 1;
    QTest::newRow("domain covers a subdomain")
        << QByteArrayList{"a=1; Domain=trevanda.example; Path=/"} << QByteArray("www." + site)
        << QByteArray("img." + site) << QByteArray("/x") << QByteArray("a=1") << 1;
    // The request's host ends with the cookie's domain but has no dot before it, so it is another
    // site. The cookie stays stored, hence a count of 1.
    QTest::newRow("domain is not a mere substring")
        << QByteArrayList{"a=1; Domain=trevanda.example; Path=/"} << site
        << QByteArray("xtrevanda.example") << QByteArray("/x") << QByteArray() << 1;
    // Refused while storing, so the count is 0 even though the request goes to the very domain the
    // cookie named.
    QTest::newRow("a domain the reply's host isn't in is dropped")
        << QByteArrayList{"a=1; Domain=banco.example; Path=/"} << site
        << QByteArray("banco.example") << QByteArray("/x") << QByteArray() << 0;
    QTest::newRow("path begins the request's path")
        << QByteArrayList{"a=1; Path=/velmora", "b=2; Path=/outra"} << site << site
        << QByteArray("/velmora/zanpo/velList.php") << QByteArray("a=1") << 2;
    QTest::newRow("no path: the folder of the request")
        << QByteArrayList{"a=1"} << site << site << QByteArray("/velmora/zanpo/velList.php")
        << QByteArray("a=1") << 1;
    QTest::newRow("secure never sent") << QByteArrayList{"s=1; Path=/; Secure", "a=2; Path=/"}
                                       << site << site << QByteArray("/") << QByteArray("a=2") << 2;
    // The replacement takes the newest place: after a=1, b=2, a=3 the header is b=2; a=3, and two
    // cookies remain.
    QTest::newRow("same name replaces, in order kept")
        << QByteArrayList{"a=1; Path=/", "b=2; Path=/", "a=3; Path=/"} << site << site
        << QByteArray("/") << QByteArray("b=2; a=3") << 2;
    // The later cookie must match the stored one by name, domain and path to remove it; its own
    // value x isn't kept either.
    QTest::newRow("expiry in the past deletes")
        << QByteArrayList{"a=1; Path=/", "a=x; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT"}
        << site << site << QByteArray("/") << QByteArray() << 0;
    QTest::newRow("host compared without case")
        << QByteArrayList{"a=1; Path=/"} << QByteArray("Trevanda.Example") << site
        << QByteArray("/") << QByteArray("a=1") << 1;
}

void TestHttpCookies::cookieHeader() {
    QFETCH(QByteArrayList, setCookies);
    QFETCH(QByteArray, replyHost);
    QFETCH(QByteArray, requestHost);
    QFETCH(QByteArray, requestPath);
    HttpCookies cookies;
    for (const QByteArray& value : setCookies) {
        // The path of the login request is fixed for the whole table, so only rows without a Path
        // attribute depend on it.
        cookies.store(value, replyHost, "/velmora/zanpo/velLog.php");
    }
    QTEST(cookies.headerFor(requestHost, requestPath), "header");
    QTEST(cookies.count(), "stored");
}

QTEST_GUILESS_MAIN(TestHttpCookies)
#include "tst_httpcookies.moc"
