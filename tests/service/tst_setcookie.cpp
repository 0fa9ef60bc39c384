// How a Set-Cookie value is read: the cookie, its attributes, and the values that hold none.
#include <QtTest>

#include "service/SetCookie.h"

namespace {

// A fixed clock handed to the parser, so Max-Age rows have exact results: 3600 gives 1700003600.
constexpr qint64 kNow = 1'700'000'000;
constexpr qint64 kSession = -1;  // the table's mark for "no expiry"
// The smallest qint64 marks a cookie as expired whatever the clock says; kNow + 0 would depend on
// how the comparison with the present is written.
constexpr qint64 kExpired = std::numeric_limits<qint64>::min();

}  // namespace

// Checks parseSetCookie against a table of header values. The parse_data lambdas write the rows,
// one for values that yield a cookie and one for values that yield none, and parse compares the
// fields only when a cookie is expected. Faults are of two kinds: a bad attribute is skipped and
// the cookie survives, while a missing name or a forbidden control character discards the cookie
// whole.
class TestSetCookie : public QObject {
    Q_OBJECT

  private slots:
    void parse_data();
    void parse();
};

void TestSetCookie::parse_data() {
    QTest::addColumn<QByteArray>("headerValue");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("expiry");
    QTest::addColumn<bool>("secure");
    QTest::addColumn<bool>("httpOnly");

    // The defaults describe a bare cookie without attributes, so a row names only what differs.
    // They are positional, which is why some rows pass {} to reach a later one.
    const auto cookie = [](const char* row, const QByteArray& headerValue, const QByteArray& name,
                           const QByteArray& value, const QString& domain = {},
                           const QString& path = {}, qint64 expiry = kSession, bool secure = false,
                           bool httpOnly = false) {
        QTest::newRow(row) << headerValue << true << name << value << domain << path << expiry
                           << secure << httpOnly;
    };
    // The cells after false are fillers that keep the column count right; parse returns before
    // reading them.
    const auto none = [](const char* row, const QByteArray& headerValue) {
        QTest::newRow(row) << headerValue << false << QByteArray() << QByteArray() << QString()
                           << QString() << kSession << false << false;
    };

    cookie("name and value", "sid=abc", "sid", "abc");
    cookie("space around name and value", " \tsid \t= abc \t", "sid", "abc");
    cookie("empty value", "sid=", "sid", "");
    cookie("value with an equals sign", "sid=a=b==", "sid", "a=b==");
    cookie("quotes stay part of the value", "sid=\"a b\"; Path=/", "sid", "\"a b\"", {},
           QStringLiteral("/"));
    // Quotes don't protect a semicolon: the value ends at the first one, and the rest, b\", is
    // read as an unknown attribute.
    cookie("a quoted semicolon still ends the value", "sid=\"a;b\"", "sid", "\"a");
    cookie("every attribute",
           "sid=1; Domain=Trevanda.Example; Path=/velmora; Expires=Sun, 06 Nov 1994 08:49:37 GMT; "
           "Secure; HttpOnly",
           "sid", "1", QStringLiteral("trevanda.example"), QStringLiteral("/velmora"), 784111777,
           true, true);
    cookie("attribute names in any case", "sid=1; dOMAIN=t.example; pATH=/v; sEcUrE; httponly",
           "sid", "1", QStringLiteral("t.example"), QStringLiteral("/v"), kSession, true, true);
    cookie("space around attributes", "sid=1 ;  Path = /v ; Secure ", "sid", "1", {},
           QStringLiteral("/v"), kSession, true);
    cookie("unknown attributes skipped", "sid=1; Version=1; Comment=x; SameSite=Lax; Path=/v",
           "sid", "1", {}, QStringLiteral("/v"));
    cookie("domain loses its leading dot", "sid=1; Domain=.trevanda.example", "sid", "1",
           QStringLiteral("trevanda.example"));
    // An empty Domain doesn't clear the one before it, whereas a later Domain with a value
    // replaces it.
    cookie("empty domain attribute ignored", "sid=1; Domain=t.example; Domain=", "sid", "1",
           QStringLiteral("t.example"));
    cookie("last domain counts", "sid=1; Domain=a.example; Domain=b.example", "sid", "1",
           QStringLiteral("b.example"));
    cookie("last path counts, even a relative one", "sid=1; Path=/v; Path=x", "sid", "1", {},
           QStringLiteral("x"));
    cookie("Max-Age counts from now", "sid=1; Max-Age=3600", "sid", "1", {}, {}, kNow + 3600);
    cookie("Max-Age over an earlier Expires",
           "sid=1; Expires=Sun, 06 Nov 1994 08:49:37 GMT; Max-Age=60", "sid", "1", {}, {},
           kNow + 60);
    // Max-Age wins in either order, so a later Expires mustn't overwrite it: the result is
    // 1700000060 and not 784111777.
    cookie("Max-Age over a later Expires",
           "sid=1; Max-Age=60; Expires=Sun, 06 Nov 1994 08:49:37 GMT", "sid", "1", {}, {},
           kNow + 60);
    cookie("Max-Age 0 has expired", "sid=1; Max-Age=0", "sid", "1", {}, {}, kExpired);
    cookie("negative Max-Age has expired", "sid=1; Max-Age=-5", "sid", "1", {}, {}, kExpired);
    cookie("Max-Age that is no number ignored",
           "sid=1; Expires=Sun, 06 Nov 1994 08:49:37 GMT; Max-Age=1h", "sid", "1", {}, {},
           784111777);
    cookie("Max-Age with a sign ignored", "sid=1; Max-Age=+60", "sid", "1");
    cookie("empty Max-Age ignored", "sid=1; Max-Age=", "sid", "1");
    // The seconds are capped at 2 to the 40th, so the sum is 1101211627776 and can't overflow into
    // the past.
    cookie("huge Max-Age stays in the future", "sid=1; Max-Age=" + QByteArray(1000, '9'), "sid",
           "1", {}, {}, kNow + (qint64(1) << 40));
    cookie("bad Expires ignored", "sid=1; Expires=someday", "sid", "1");
    cookie("bad Expires keeps the earlier good one",
           "sid=1; Expires=Sun, 06 Nov 1994 08:49:37 GMT; Expires=31 Feb 2030 00:00:00", "sid", "1",
           {}, {}, 784111777);
    // The slash and 1024 letters make 1025 bytes, one too many, so the earlier path remains. The
    // next row has 1024 bytes in all and is kept.
    cookie("attribute value over 1024 bytes ignored",
           "sid=1; Path=/v; Path=/" + QByteArray(1024, 'p'), "sid", "1", {}, QStringLiteral("/v"));
    cookie("attribute value of 1024 bytes kept", "sid=1; Path=/" + QByteArray(1023, 'p'), "sid",
           "1", {}, QString(QLatin1Char('/') + QString(1023, QLatin1Char('p'))));
    cookie("value past 4096 bytes still read; the jar bounds it", "sid=" + QByteArray(100000, 'v'),
           "sid", QByteArray(100000, 'v'));
    // Tab is the one control character accepted in a value here; 0x01, line feed and NUL in the
    // rows below discard the cookie.
    cookie("tab in the value kept", "sid=a\tb", "sid", "a\tb");
    cookie("a byte above 0x7f kept", "sid=caf\xe9", "sid", "caf\xe9");

    none("empty", "");
    none("no equals sign", "sid");
    none("no equals sign before the attributes", "sid; Path=/; x=1");
    none("empty name", "=abc; Path=/");
    none("name of spaces", "  =abc");
    none("control character in the value", QByteArray("sid=a\x01z"));
    none("line feed in the value", "sid=a\nb=2");
    // The literal is split because d is a hex digit and would otherwise be taken into the \x7f
    // escape.
    none("DEL in the name",
         "s\x7f"
         "d=1");
    none("control character in an attribute", QByteArray("sid=1; Path=/\x1bx"));
    // The explicit length of 14 covers the bytes after the NUL. Without it the array would end at
    // the NUL and hold sid=1, a valid cookie.
    none("NUL", QByteArray("sid=1\0; Path=/", 14));
}

void TestSetCookie::parse() {
    QFETCH(QByteArray, headerValue);
    QFETCH(bool, valid);
    const std::optional<SetCookie> cookie = parseSetCookie(headerValue, kNow);
    QCOMPARE(cookie.has_value(), valid);
    if (!valid) {
        return;
    }
    QTEST(cookie->name, "name");
    QTEST(cookie->value, "value");
    QTEST(cookie->domain, "domain");
    QTEST(cookie->path, "path");
    // A cookie without an expiry has an empty optional, which becomes -1 to fit the qint64 column.
    // No row may therefore expect a real expiry of -1.
    QTEST(cookie->expiry.value_or(kSession), "expiry");
    QTEST(cookie->secure, "secure");
    QTEST(cookie->httpOnly, "httpOnly");
}

QTEST_GUILESS_MAIN(TestSetCookie)
#include "tst_setcookie.moc"
