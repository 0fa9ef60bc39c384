// Which stored cookies go back with a request.
#include <QtTest>

#include "net/HttpCookies.h"

// A table of single cases checks which cookies are stored and sent back; a second test fills the
// jar far past its limit. `header` and `stored` are checked apart, because a cookie can be refused
// on arrival or be kept and merely not match a request.
class TestHttpCookies : public QObject {
    Q_OBJECT

  private slots:
    void cookieHeader_data();
    void cookieHeader();
    void floodKeepsTheJarBounded_data();
    void floodKeepsTheJarBounded();
};

// Each row hands its `setCookies` to a fresh jar, in order, as if they came from `replyHost`, then
// asks for the header of one request. An empty `header` with `stored` at 1 means kept but not
// sent; `stored` at 0 means refused, deleted or expired.
void TestHttpCookies::cookieHeader_data() {
    QTest::addColumn<QByteArrayList>("setCookies");  // as received from `replyHost`
    QTest::addColumn<QByteArray>("replyHost");
    QTest::addColumn<QByteArray>("requestHost");
    QTest::addColumn<QByteArray>("requestPath");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("laterSecs");  // how long the cookies are held before the request

    const QByteArray site = "trevanda.example";
    QTest::newRow("no domain: the reply's host") << QByteArrayList{"a=1; Path=/"} << site << site
                                                 << QByteArray("/x") << QByteArray("a=1") << 1 << 0;
    QTest::newRow("no domain: not sent to another host")
        << QByteArrayList{"a=1; Path=/"} << site << QByteArray("outro.example") << QByteArray("/x")
        << QByteArray() << 1 << 0;
    QTest::newRow("domain covers a subdomain")
        << QByteArrayList{"a=1; Domain=trevanda.example; Path=/"} << QByteArray("www." + site)
        << QByteArray("img." + site) << QByteArray("/x") << QByteArray("a=1") << 1 << 0;
    // The text does end in the domain, but the match must begin at a dot or cover the whole host.
    QTest::newRow("domain is not a mere substring")
        << QByteArrayList{"a=1; Domain=trevanda.example; Path=/"} << site
        << QByteArray("xtrevanda.example") << QByteArray("/x") << QByteArray() << 1 << 0;
    // Refused when it arrives, not just held back when a request is made: the count is 0.
    QTest::newRow("a domain the reply's host isn't in is dropped")
        << QByteArrayList{"a=1; Domain=banco.example; Path=/"} << site
        << QByteArray("banco.example") << QByteArray("/x") << QByteArray() << 0 << 0;
    QTest::newRow("path begins the request's path")
        << QByteArrayList{"a=1; Path=/velmora", "b=2; Path=/outra"} << site << site
        << QByteArray("/velmora/zanpo/velList.php") << QByteArray("a=1") << 2 << 0;
    // The cookies arrive from /velmora/zanpo/velLog.php, so the path falls back to /velmora/zanpo,
    // which covers velList.php too.
    QTest::newRow("no path: the folder of the request")
        << QByteArrayList{"a=1"} << site << site << QByteArray("/velmora/zanpo/velList.php")
        << QByteArray("a=1") << 1 << 0;
    // The secure cookie takes up a place in the jar, hence the count of 2, but stays out of the
    // header.
    QTest::newRow("secure never sent")
        << QByteArrayList{"s=1; Path=/; Secure", "a=2; Path=/"} << site << site << QByteArray("/")
        << QByteArray("a=2") << 2 << 0;
    // The new value does not take the old one's place: the replaced cookie moves to the end, so b
    // comes before a.
    QTest::newRow("same name replaces, in order kept")
        << QByteArrayList{"a=1; Path=/", "b=2; Path=/", "a=3; Path=/"} << site << site
        << QByteArray("/") << QByteArray("b=2; a=3") << 2 << 0;
    // An expired cookie is not stored, and it also removes the one it would have replaced.
    QTest::newRow("expiry in the past deletes")
        << QByteArrayList{"a=1; Path=/", "a=x; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT"}
        << site << site << QByteArray("/") << QByteArray() << 0 << 0;
    QTest::newRow("Max-Age 0 deletes") << QByteArrayList{"a=1; Path=/", "a=x; Path=/; Max-Age=0"}
                                       << site << site << QByteArray("/") << QByteArray() << 0 << 0;
    // Max-Age decides whatever Expires says; without that rule this cookie would be deleted on
    // arrival.
    QTest::newRow("Max-Age in the future wins over an expiry in the past")
        << QByteArrayList{"a=1; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Max-Age=3600"}
        << site << site << QByteArray("/") << QByteArray("a=1") << 1 << 0;
    QTest::newRow("a value without a name is not stored")
        << QByteArrayList{"=1; Path=/", "b=2; Path=/"} << site << site << QByteArray("/")
        << QByteArray("b=2") << 1 << 0;
    QTest::newRow("host compared without case")
        << QByteArrayList{"a=1; Path=/"} << QByteArray("Trevanda.Example") << site
        << QByteArray("/") << QByteArray("a=1") << 1 << 0;

    // A cookie without a domain belongs to the exact host, whereas one with
    // Domain=trevanda.example would reach www as well.
    QTest::newRow("no domain: not sent to a subdomain")
        << QByteArrayList{"a=1; Path=/"} << site << QByteArray("www." + site) << QByteArray("/")
        << QByteArray() << 1 << 0;
    // Accepting this would send the cookie to every site under com, such as the unrelated
    // trevanda.com asked here.
    QTest::newRow("a bare top-level domain is refused")
        << QByteArrayList{"a=1; Domain=com; Path=/"} << QByteArray("evil.example.com")
        << QByteArray("trevanda.com") << QByteArray("/") << QByteArray() << 0 << 0;
    // The leading dot does not get the domain around the check.
    QTest::newRow("a bare top-level domain with its dot is refused")
        << QByteArrayList{"a=1; Domain=.com; Path=/"} << QByteArray("evil.example.com")
        << QByteArray("trevanda.com") << QByteArray("/") << QByteArray() << 0 << 0;
    // A dot inside the domain is not enough to make it acceptable: com.br is shared by unrelated
    // sites just as com is.
    QTest::newRow("a country's generic second level is refused")
        << QByteArrayList{"a=1; Domain=com.br; Path=/"} << QByteArray("evil.com.br")
        << QByteArray("trevanda.com.br") << QByteArray("/") << QByteArray() << 0 << 0;
    // One label more than the shared com.br, so the domain is a site of its own and covers both
    // www and img.
    QTest::newRow("a site under a country's second level may claim itself")
        << QByteArrayList{"a=1; Domain=trevanda.com.br; Path=/"}
        << QByteArray("www.trevanda.com.br") << QByteArray("img.trevanda.com.br") << QByteArray("/")
        << QByteArray("a=1") << 1 << 0;
    // A single label would be refused like com, except that here it equals the host that sent it.
    QTest::newRow("a single-label host naming itself: that host alone")
        << QByteArrayList{"a=1; Domain=localhost; Path=/"} << QByteArray("localhost")
        << QByteArray("localhost") << QByteArray("/") << QByteArray("a=1") << 1 << 0;
    // The requested host ends in ".10.0.0.1", so matching it as a subdomain would wrongly send the
    // cookie.
    QTest::newRow("IP host: no domain, that address alone")
        << QByteArrayList{"a=1; Path=/"} << QByteArray("10.0.0.1") << QByteArray("5.10.0.0.1")
        << QByteArray("/") << QByteArray() << 1 << 0;
    QTest::newRow("IP host: a domain that is part of the address is refused")
        << QByteArrayList{"a=1; Domain=0.0.1; Path=/"} << QByteArray("10.0.0.1")
        << QByteArray("10.0.0.1") << QByteArray("/") << QByteArray() << 0 << 0;
    QTest::newRow("IP host: the address as its own domain")
        << QByteArrayList{"a=1; Domain=127.0.0.1; Path=/"} << QByteArray("127.0.0.1")
        << QByteArray("127.0.0.1") << QByteArray("/") << QByteArray("a=1") << 1 << 0;
    // /velmoraX begins with /velmora, but the next character is not a slash, so it is a different
    // folder.
    QTest::newRow("path: not a prefix on a name")
        << QByteArrayList{"a=1; Path=/velmora"} << site << site << QByteArray("/velmoraX/a.php")
        << QByteArray() << 1 << 0;
    QTest::newRow("path: the same path") << QByteArrayList{"a=1; Path=/velmora"} << site << site
                                         << QByteArray("/velmora") << QByteArray("a=1") << 1 << 0;
    QTest::newRow("path: ending in a slash covers what is under it")
        << QByteArrayList{"a=1; Path=/velmora/"} << site << site << QByteArray("/velmora/zanpo")
        << QByteArray("a=1") << 1 << 0;
    // The stored path is one character longer than the requested one and so cannot be its
    // beginning.
    QTest::newRow("path: a slash-ended path is not its parent")
        << QByteArrayList{"a=1; Path=/velmora/"} << site << site << QByteArray("/velmora")
        << QByteArray() << 1 << 0;
    // The unusable path is ignored and the default folder /velmora/zanpo takes over; this row
    // falls inside it, the next one outside.
    QTest::newRow("path not starting with a slash: the request's folder")
        << QByteArrayList{"a=1; Path=velmora"} << site << site
        << QByteArray("/velmora/zanpo/velList.php") << QByteArray("a=1") << 1 << 0;
    QTest::newRow("path not starting with a slash: not elsewhere")
        << QByteArrayList{"a=1; Path=velmora"} << site << site << QByteArray("/velmora/outra")
        << QByteArray() << 1 << 0;
    // One byte of name and 4096 of value make 4097. The equals sign is not counted, as the next
    // row shows with 1 + 4095 = 4096.
    QTest::newRow("name and value over 4096 bytes are dropped")
        << QByteArrayList{"a=" + QByteArray(4096, 'v') + "; Path=/", "b=1; Path=/"} << site << site
        << QByteArray("/") << QByteArray("b=1") << 1 << 0;
    QTest::newRow("name and value of exactly 4096 bytes are kept")
        << QByteArrayList{"a=" + QByteArray(4095, 'v') + "; Path=/"} << site << site
        << QByteArray("/") << QByteArray("a=" + QByteArray(4095, 'v')) << 1 << 0;
    // The whole cookie is dropped; the bad byte is not just cut out of the value. The second
    // cookie shows that the jar goes on working.
    QTest::newRow("control character in a value is dropped")
        << QByteArrayList{QByteArray("a=x\x01y; Path=/"), "b=1; Path=/"} << site << site
        << QByteArray("/") << QByteArray("b=1") << 1 << 0;
    // Were the line feed kept, the stored text could break the request header into two lines; were
    // it taken as a separator, b would appear as a cookie.
    QTest::newRow("line feed makes no second cookie")
        << QByteArrayList{"a=x\nb=2; Path=/", "c=3; Path=/"} << site << site << QByteArray("/")
        << QByteArray("c=3") << 1 << 0;
    // The length of 12 is needed to carry the text past the NUL into the jar.
    QTest::newRow("NUL in a value is dropped")
        << QByteArrayList{QByteArray("a=1\0; Path=/", 12), "b=2; Path=/"} << site << site
        << QByteArray("/") << QByteArray("b=2") << 1 << 0;
    // Attributes are held to the same rule as the value, even though they are not sent back.
    QTest::newRow("control character in an attribute is dropped")
        << QByteArrayList{"a=1; Path=/\x1bx", "b=2; Path=/"} << site << site << QByteArray("/")
        << QByteArray("b=2") << 1 << 0;
    // The slash and 1024 letters make 1025 bytes, so the second Path is ignored and /velmora stays
    // in force.
    QTest::newRow("attribute value over 1024 bytes ignored, an earlier one counts")
        << QByteArrayList{"a=1; Path=/velmora; Path=/" + QByteArray(1024, 'p')} << site << site
        << QByteArray("/velmora/x") << QByteArray("a=1") << 1 << 0;
    // Now the second Path has exactly 1024 bytes and, being the last one, wins. The request is not
    // under it, so the header is empty while the cookie is still stored.
    QTest::newRow("attribute value of 1024 bytes kept")
        << QByteArrayList{"a=1; Path=/velmora; Path=/" + QByteArray(1023, 'p')} << site << site
        << QByteArray("/velmora/x") << QByteArray() << 1 << 0;
    // Name, domain and path together identify a cookie. Both go out in the order they were stored;
    // the longer path gets no precedence.
    QTest::newRow("same name and domain, another path: both kept")
        << QByteArrayList{"a=1; Path=/", "a=2; Path=/velmora"} << site << site
        << QByteArray("/velmora/zanpo/velList.php") << QByteArray("a=1; a=2") << 2 << 0;
    // The first is bound to www alone and the second covers the whole domain, so they are two
    // cookies although the names and paths agree.
    QTest::newRow("same name and path, another domain: both kept")
        << QByteArrayList{"a=1; Path=/", "a=2; Domain=trevanda.example; Path=/"}
        << QByteArray("www." + site) << QByteArray("www." + site) << QByteArray("/")
        << QByteArray("a=1; a=2") << 2 << 0;
    QTest::newRow("a domain the public-suffix list names is refused")
        << QByteArrayList{"a=1; Domain=co.uk; Path=/"} << QByteArray("evil.co.uk")
        << QByteArray("trevanda.co.uk") << QByteArray("/") << QByteArray() << 0 << 0;
    // The list also names domains whose subdomains are handed out to different owners, and these
    // are refused in the same way as co.uk.
    QTest::newRow("a suffix under a company's domain is refused")
        << QByteArrayList{"a=1; Domain=github.io; Path=/"} << QByteArray("evil.github.io")
        << QByteArray("trevanda.github.io") << QByteArray("/") << QByteArray() << 0 << 0;
    // 30 seconds into a life of 60.
    QTest::newRow("Max-Age 60, asked within it: sent")
        << QByteArrayList{"a=1; Path=/; Max-Age=60", "b=2; Path=/"} << site << site
        << QByteArray("/") << QByteArray("a=1; b=2") << 2 << 30;
    // At 61 seconds the cookie is missing from the count as well as from the header, so expired
    // entries do leave the jar.
    QTest::newRow("Max-Age 60, asked past it: no longer sent")
        << QByteArrayList{"a=1; Path=/; Max-Age=60", "b=2; Path=/"} << site << site
        << QByteArray("/") << QByteArray("b=2") << 1 << 61;
    // The C locale keeps day and month names English, as the header format needs, whatever
    // language the machine uses. The time is taken in UTC to agree with the literal GMT. The rows
    // below ask half an hour before and an hour after this moment, so the time a test run takes
    // does not matter.
    const QByteArray inAnHour = QLocale::c()
                                    .toString(QDateTime::currentDateTimeUtc().addSecs(3600),
                                              QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
                                    .toLatin1();
    QTest::newRow("Expires passes while held: no longer sent")
        << QByteArrayList{"a=1; Path=/; Expires=" + inAnHour} << site << site << QByteArray("/")
        << QByteArray() << 0 << 7200;
    QTest::newRow("Expires not yet passed: sent")
        << QByteArrayList{"a=1; Path=/; Expires=" + inAnHour} << site << site << QByteArray("/")
        << QByteArray("a=1") << 1 << 1800;
}

// Runs one row: store everything, move the clock, ask for the header, then count.
void TestHttpCookies::cookieHeader() {
    QFETCH(QByteArrayList, setCookies);
    QFETCH(QByteArray, replyHost);
    QFETCH(QByteArray, requestHost);
    QFETCH(QByteArray, requestPath);
    QFETCH(int, laterSecs);
    // The clock runs ahead by `laterSecs` once the cookies are in, so nothing waits.
    qint64 ahead = 0;
    // The clock reads `ahead` by reference, so a later change reaches the jar. `ahead` is declared
    // first and therefore outlives the jar.
    HttpCookies cookies([&ahead] { return QDateTime::currentDateTimeUtc().addSecs(ahead); });
    for (const QByteArray& value : setCookies) {
        cookies.store(value, replyHost, "/velmora/zanpo/velLog.php");
    }
    // Must follow the storing: moved earlier, the clock would start a Max-Age at the later time
    // and nothing would expire.
    ahead = laterSecs;
    QTEST(cookies.headerFor(requestHost, requestPath), "header");
    // Counted after the header is built, when expired cookies must be gone.
    QTEST(cookies.count(), "stored");
}

// The first row presses on the number of cookies, the second on total size. With a name of at most
// five bytes, a value of 4000 stays under the limit of 4096, so no cookie is dropped for its
// length. Both rows must store more than `kMaxCookies`.
void TestHttpCookies::floodKeepsTheJarBounded_data() {
    QTest::addColumn<int>("cookies");
    QTest::addColumn<int>("valueBytes");
    QTest::newRow("many small") << 20000 << 8;
    QTest::newRow("many at the size limit") << 2000 << 4000;
}

// A peer that sets cookie after cookie: the jar keeps the newest ones up to its count, and
// the header sent back stays within count times size.
void TestHttpCookies::floodKeepsTheJarBounded() {
    QFETCH(int, cookies);
    QFETCH(int, valueBytes);
    const QByteArray host = "trevanda.example";
    const QByteArray value(valueBytes, 'v');
    HttpCookies jar;
    for (int i = 0; i < cookies; ++i) {
        // A new name each time, since a repeated one would replace its predecessor and the jar
        // would not fill.
        jar.store("c" + QByteArray::number(i) + '=' + value + "; Path=/", host, "/velmora/x.php");
    }
    QCOMPARE(jar.count(), HttpCookies::kMaxCookies);
    const QByteArray header = jar.headerFor(host, "/velmora/x.php");
    // The 3 allows for what joins the cookies: one equals sign and the two characters of "; ".
    QVERIFY(header.size() <= HttpCookies::kMaxCookies * (HttpCookies::kMaxCookieBytes + 3));
    // Numbers start at 0, so with the oldest dropped the first one left is the total minus the
    // limit; a limit of 100 would make that c1900 out of 2000. The equals sign stops a shorter
    // number from passing for a longer one.
    QVERIFY(header.startsWith("c" + QByteArray::number(cookies - HttpCookies::kMaxCookies) + '='));
    // The last cookie stored must be there too, behind a separator because older ones precede it.
    QVERIFY(header.contains("; c" + QByteArray::number(cookies - 1) + '='));
}

QTEST_GUILESS_MAIN(TestHttpCookies)
#include "tst_httpcookies.moc"
