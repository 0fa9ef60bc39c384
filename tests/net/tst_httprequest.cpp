// What reaches the service, byte for byte: request line, header order, the multipart body,
// cookies and which connection a request goes on.
#include <QTemporaryDir>
#include <QtTest>

#include "core/Failure.h"
#include "net/HttpClient.h"
#include "net/HttpWire.h"
#include "net/MultipartBody.h"
#include "support/ScriptedServer.h"

namespace {

// The header lines that GET and POST share, in the order they are sent. Requests are compared as
// whole byte strings, so changing the order or one blank here fails those tests.
const QByteArray kTail =
    "Accept: text/html, */*\r\n"
    "Accept-Encoding: identity\r\n"
    "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n";

// Built per server because the port differs from one ScriptedServer to the next. It isn't 80, so
// it has to be named in the header.
QByteArray hostLine(const ScriptedServer& server) {
    return "Host: 127.0.0.1:" + QByteArray::number(server.port()) + "\r\n";
}

// The complete bytes of a GET. The Cookie line comes last in the head and is left out entirely
// when there is no cookie; the final line end closes the head.
QByteArray getRequest(const ScriptedServer& server, const QByteArray& target,
                      const QByteArray& cookie = {}) {
    return "GET " + target + " HTTP/1.1\r\n" + hostLine(server) + kTail +
           (cookie.isEmpty() ? QByteArray() : "Cookie: " + cookie + "\r\n") + "\r\n";
}

// A fixed time makes the multipart boundary predictable. The fields have different values, so two
// swapped ones would show in the boundary.
const QDateTime kMadeAt(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
// Eight dashes, then kMadeAt as month 03, day 04, year 26, hour 05, minute 06, second 07 and
// milliseconds 089.
const QByteArray kBoundary = "--------030426050607089";

// A POST differs from a GET in more than its body: it goes out as HTTP/1.0, asks for keep-alive,
// and puts its own headers before Host. Content-Length counts the body alone, not the head.
QByteArray postRequest(const ScriptedServer& server, const QByteArray& target,
                       const QByteArray& body) {
    return "POST " + target +
           " HTTP/1.0\r\n"
           "Connection: keep-alive\r\n"
           "Content-Type: multipart/form-data; boundary=" +
           kBoundary + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" +
           hostLine(server) + kTail + "\r\n" + body;
}

}  // namespace

// Most tests here let HttpClient talk to a ScriptedServer and compare the recorded bytes with what
// getRequest() or postRequest() builds, so an extra header or another escaping shows at once. The
// connection number stored with each request tells whether a connection was reused. hostHeader()
// needs no server, as it calls parseAddress() directly.
class TestHttpRequest : public QObject {
    Q_OBJECT

  private slots:
    void getTarget_data();
    void getTarget();
    void hostHeader_data();
    void hostHeader();
    void refusesAddressesThatForgeHeaders_data();
    void refusesAddressesThatForgeHeaders();
    void postTextField();
    void postFileField();
    void cookiesAreSentBack();
    void cookiesReachTheWholeSession_data();
    void cookiesReachTheWholeSession();
    void connectionReuse_data();
    void connectionReuse();
    void postOpensNewConnection();
    void keptConnectionClosedByServerIsReopened();
};

// Each path is appended to the service address, and the target is what must stand in the request
// line. Nothing is percent-encoded on the way.
void TestHttpRequest::getTarget_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("blank, ampersand, equals, plus go raw")
        << "velLog.php?Login=a b&Senha=x=y+z&Pfx=1"
        << QByteArray("/velmora/zanpo/velLog.php?Login=a b&Senha=x=y+z&Pfx=1");
    // Everything from the hash on is dropped, including the later Pfx parameter, not just the rest
    // of the Senha value.
    QTest::newRow("hash cuts the rest")
        << "velLog.php?Login=ana&Senha=ab#cd&Pfx=p"
        << QByteArray("/velmora/zanpo/velLog.php?Login=ana&Senha=ab");
    // The C++ literal holds a single backslash. It is replaced inside the query as well, not only
    // in the path.
    QTest::newRow("backslash becomes slash")
        << "velGtScp.php?Scp=pasta\\nome"
        << QByteArray("/velmora/zanpo/velGtScp.php?Scp=pasta/nome");
    // In UTF-8 the letter would take two bytes, c3 a7. The expected literal is split after \xe7
    // because the "a" that follows is a hex digit and would be read as part of the escape.
    QTest::newRow("c cedilla is one Windows-1252 byte")
        << QStringLiteral("velLog.php?Login=fran\u00e7a")
        << QByteArray(
               "/velmora/zanpo/velLog.php?Login=fran\xe7"
               "a");
    // %41 is neither decoded to "A" nor has its percent sign escaped again to %25.
    QTest::newRow("percent stays as written")
        << "x.php?a=%41%20" << QByteArray("/velmora/zanpo/x.php?a=%41%20");
}

void TestHttpRequest::getTarget() {
    QFETCH(QString, path);
    QFETCH(QByteArray, target);
    ScriptedServer server;
    server.enqueue(ScriptedServer::Reply::ok("Ok"));
    HttpClient http;
    QCOMPARE(http.get(server.root() + "velmora/zanpo/" + path), QByteArray("Ok"));
    // Waiting for the request first ensures that at(0) finds an entry.
    QVERIFY(server.waitForRequests(1));
    QCOMPARE(server.requests().at(0).bytes, getRequest(server, target));
}

// The host and port say where to connect, while hostHeader is what the request names. The two
// differ once the port isn't 80.
void TestHttpRequest::hostHeader_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("hostHeader");
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("no port: 80, not named")
        << "http://trevanda.example/velmora/zanpo/a.php" << QByteArray("trevanda.example") << 80
        << QByteArray("trevanda.example") << QByteArray("/velmora/zanpo/a.php");
    // The default port is left out of the header even when the address spells it out.
    QTest::newRow("port 80 written out")
        << "http://trevanda.example:80/x" << QByteArray("trevanda.example") << 80
        << QByteArray("trevanda.example") << QByteArray("/x");
    QTest::newRow("other port") << "http://127.0.0.1:8080/velmora/" << QByteArray("127.0.0.1")
                                << 8080 << QByteArray("127.0.0.1:8080") << QByteArray("/velmora/");
    // Backslashes have to become slashes before the address is split, or no host would be found
    // after "http:".
    QTest::newRow("backslashes before the host split")
        << "http:\\\\site.example\\pasta\\a.jpg" << QByteArray("site.example") << 80
        << QByteArray("site.example") << QByteArray("/pasta/a.jpg");
    // A request line can't have an empty target, so a missing path becomes "/".
    QTest::newRow("no path") << "http://site.example" << QByteArray("site.example") << 80
                             << QByteArray("site.example") << QByteArray("/");
    // The brackets stay on the host, which keeps the colons of the literal apart from the one
    // before the port.
    QTest::newRow("IPv6 literal with a port")
        << "http://[::1]:18091/velmora/" << QByteArray("[::1]") << 18091
        << QByteArray("[::1]:18091") << QByteArray("/velmora/");
    QTest::newRow("IPv6 literal without a port")
        << "http://[2001:db8::1]/x" << QByteArray("[2001:db8::1]") << 80
        << QByteArray("[2001:db8::1]") << QByteArray("/x");
}

void TestHttpRequest::hostHeader() {
    QFETCH(QString, address);
    const HttpTarget target = parseAddress(address);
    QTEST(target.host, "host");
    // The column was added as int, and QTEST compares only equal types, hence the cast.
    QTEST(int(target.port), "port");
    QTEST(target.hostHeader, "hostHeader");
    QTEST(target.target, "target");
}

// Addresses that must be refused: a line break would end the request line early and start a header
// of its own, and the others give no usable scheme, host or port.
void TestHttpRequest::refusesAddressesThatForgeHeaders_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("line feed in a value") << "http://127.0.0.1:1/a.php?Senha=x\nHost: evil";
    QTest::newRow("carriage return") << "http://127.0.0.1:1/a.php?Senha=x\r";
    QTest::newRow("not http") << "ftp://127.0.0.1/a";
    QTest::newRow("no host") << "http:///a.php";
    // 99999 is above 65535, the highest port number.
    QTest::newRow("bad port") << "http://127.0.0.1:99999/a.php";
    QTest::newRow("IPv6 literal unclosed") << "http://[::1:8080/a.php";
    QTest::newRow("IPv6 literal followed by no port") << "http://[::1]x/a.php";
}

void TestHttpRequest::refusesAddressesThatForgeHeaders() {
    QFETCH(QString, address);
    HttpClient http;
    try {
        // The password is appended to each address, so whichever check refuses it has the secret
        // at hand and must keep it out of its text.
        http.get(address + "&Senha=segredo");
        QFAIL("the address was accepted");
    } catch (const Failure& failure) {
        // The wording is left open here; what counts is that a Failure comes and that it doesn't
        // quote the password.
        QVERIFY(!failure.text().contains("segredo"));
    }
}

void TestHttpRequest::postTextField() {
    ScriptedServer server;
    server.enqueue(ScriptedServer::Reply::ok("Ok\r\n"));
    // Passing kMadeAt gives the body the boundary in kBoundary; without it the expected bytes
    // couldn't be written down.
    MultipartBody body(kMadeAt);
    body.addText("texto", "linha 1\r\nlinha \xe7\r\n");
    HttpClient http;
    QCOMPARE(
        http.post(server.root() + "velmora/zanpo/velPtScp.php?Login=ana&Senha=s s&Scp=abc", body),
        QByteArray("Ok\r\n"));
    // A delimiter is two dashes plus the boundary, so ten dashes here against eight in the header.
    // The text's own last line end is kept, and the one belonging to the delimiter follows it,
    // which gives the empty line before the closing mark.
    const QByteArray expectedBody =
        "----------030426050607089\r\n"
        "Content-Disposition: form-data; name=\"texto\"\r\n"
        "\r\n"
        "linha 1\r\nlinha \xe7\r\n"
        "\r\n"
        "----------030426050607089--\r\n";
    QVERIFY(server.waitForRequests(1));
    QCOMPARE(server.requests().at(0).bytes,
             postRequest(server, "/velmora/zanpo/velPtScp.php?Login=ana&Senha=s s&Scp=abc",
                         expectedBody));
}

void TestHttpRequest::postFileField() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a\u00e7\u00facar.jpg"));
    // The NUL, the line ends and a line starting with dashes would trip code that treats the file
    // as text or mistakes its content for a delimiter.
    const QByteArray content("\xff\xd8\0\r\n--------x\r\nfim", 20);
    {
        // The block closes the file, so its bytes are on disk before the upload reads them.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    ScriptedServer server;
    server.enqueue(ScriptedServer::Reply::ok("Arquivo recebido"));
    MultipartBody body(kMadeAt);
    body.addFile("Img", path, "image/jpg");
    HttpClient http;
    QCOMPARE(http.post(server.root() + "velmora/zanpo/velPtImg.php?Arq=a.jpg", body),
             QByteArray("Arquivo recebido"));
    // The filename is the whole path as given, not just its last part, with one byte for each
    // accented letter. The file content follows unchanged.
    const QByteArray expectedBody =
        "----------030426050607089\r\n"
        "Content-Disposition: form-data; name=\"Img\"; filename=\"" +
        path.toLatin1() +
        "\"\r\n"
        "Content-Type: image/jpg\r\n"
        "Content-Transfer-Encoding: binary\r\n"
        "\r\n" +
        content +
        "\r\n"
        "----------030426050607089--\r\n";
    QVERIFY(server.waitForRequests(1));
    QCOMPARE(server.requests().at(0).bytes,
             postRequest(server, "/velmora/zanpo/velPtImg.php?Arq=a.jpg", expectedBody));
}

void TestHttpRequest::cookiesAreSentBack() {
    ScriptedServer server;
    // Four cookies that differ in path, in Secure and in the header that sets them. Each later
    // request must pick those that fit its own path.
    server.enqueue(
        ScriptedServer::Reply::raw("HTTP/1.1 200 OK\r\n"
                                   "Set-Cookie: sid=abc; Path=/velmora\r\n"
                                   "Set-Cookie: seguro=1; Path=/; Secure\r\n"
                                   "Set-Cookie: outro=2; Path=/outra\r\n"
                                   "Set-Cookie2: lang=pt; Path=/\r\n"
                                   "Content-Length: 2\r\n\r\nOk"));
    server.enqueue(ScriptedServer::Reply::ok("Ok"));
    server.enqueue(ScriptedServer::Reply::ok("Ok"));
    HttpClient http;
    http.get(server.root() + "velmora/zanpo/velLog.php?Login=a");
    // Stored is not the same as sent: the Secure cookie counts here but doesn't appear in the
    // requests below, which go over plain http.
    QCOMPARE(http.cookieCount(), 4);
    http.get(server.root() + "velmora/zanpo/velList.php?Login=a");
    http.get(server.root() + "outra/pagina");
    QVERIFY(server.waitForRequests(3));
    const auto requests = server.requests();
    QCOMPARE(requests.at(0).bytes, getRequest(server, "/velmora/zanpo/velLog.php?Login=a"));
    // The path /velmora lets sid through and / lets lang through, while outro is bound to /outra.
    // They go out in the order they were received.
    QCOMPARE(requests.at(1).bytes,
             getRequest(server, "/velmora/zanpo/velList.php?Login=a", "sid=abc; lang=pt"));
    QCOMPARE(requests.at(2).bytes, getRequest(server, "/outra/pagina", "outro=2; lang=pt"));
}

// Both directions are needed: sharing that works only from the session to the joined client, or
// only back, would pass one row and fail the other.
void TestHttpRequest::cookiesReachTheWholeSession_data() {
    QTest::addColumn<bool>("setOnJoined");
    QTest::newRow("received on a joined connection, sent by the session") << true;
    QTest::newRow("received by the session, sent on a connection joined before") << false;
}

// A client that joined the session before a cookie came (a worker of an earlier stage) and
// the session's own client see the same cookies and time-outs, whichever received or set them.
void TestHttpRequest::cookiesReachTheWholeSession() {
    QFETCH(bool, setOnJoined);
    ScriptedServer server;
    server.enqueue(
        ScriptedServer::Reply::raw("HTTP/1.1 200 OK\r\n"
                                   "Set-Cookie: sid=abc; Path=/\r\n"
                                   "Content-Length: 2\r\n\r\nOk"));
    server.enqueue(ScriptedServer::Reply::ok("Ok"));
    HttpClient session;
    HttpClient joined;
    // Joining comes before the first reply, when there is no cookie yet. A copy taken at this
    // point would stay empty, so the test passes only if both clients use the same state.
    joined.adoptSession(session);
    HttpClient& receiver = setOnJoined ? joined : session;
    HttpClient& sender = setOnJoined ? session : joined;
    receiver.get(server.root() + "velmora/zanpo/velLog.php?Login=a");
    receiver.setReadTimeout(5000);
    QCOMPARE(sender.cookieCount(), 1);
    QCOMPARE(sender.readTimeout(), 5000);
    sender.get(server.root() + "velmora/zanpo/velList.php?Login=a");
    QVERIFY(server.waitForRequests(2));
    const auto requests = server.requests();
    QCOMPARE(requests.at(1).bytes,
             getRequest(server, "/velmora/zanpo/velList.php?Login=a", "sid=abc"));
    // Cookies and time-outs are shared, connections are not: each client opens its own.
    QVERIFY(requests.at(1).connection != requests.at(0).connection);
}

// The reply column holds a head without its closing blank line, so a row can append a Connection
// header; connectionReuse() adds the blank line and the body.
void TestHttpRequest::connectionReuse_data() {
    QTest::addColumn<bool>("firstIsPost");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("reused");
    const QByteArray ok11 = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n";
    QTest::newRow("GET, no Connection header") << false << ok11 << true;
    QTest::newRow("GET, Connection: close") << false << ok11 + "Connection: close\r\n" << false;
    QTest::newRow("GET, Connection: Close") << false << ok11 + "Connection: Close\r\n" << false;
    // After a GET the connection is kept even for an HTTP/1.0 reply that doesn't mention it; only
    // an explicit close ends it.
    QTest::newRow("GET, HTTP/1.0 reply without header")
        << false << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n") << true;
    // After a POST, which goes out as HTTP/1.0, the rule is the reverse: the connection is kept
    // only if the reply says keep-alive, in either spelling.
    QTest::newRow("POST, no Connection header") << true << ok11 << false;
    QTest::newRow("POST, keep-alive") << true << ok11 + "Connection: keep-alive\r\n" << true;
    QTest::newRow("POST, Keep-Alive") << true << ok11 + "Connection: Keep-Alive\r\n" << true;
}

// Whether a GET that follows goes on the same connection.
void TestHttpRequest::connectionReuse() {
    QFETCH(bool, firstIsPost);
    QFETCH(QByteArray, reply);
    QFETCH(bool, reused);
    ScriptedServer server;
    server.enqueue(ScriptedServer::Reply::raw(reply + "\r\nOk"));
    server.enqueue(ScriptedServer::Reply::ok("Ok"));
    HttpClient http;
    const QString address = server.root() + "velmora/zanpo/x.php";
    if (firstIsPost) {
        // No time is given because this test doesn't compare the bytes of the body.
        MultipartBody body;
        body.addText("texto", "t");
        QCOMPARE(http.post(address, body), QByteArray("Ok"));
    } else {
        QCOMPARE(http.get(address), QByteArray("Ok"));
    }
    QCOMPARE(http.get(address), QByteArray("Ok"));
    QVERIFY(server.waitForRequests(2));
    const auto requests = server.requests();
    QCOMPARE(requests.at(1).connection == requests.at(0).connection, reused);
    // The total count also rules out a connection that was opened but carried no request.
    QCOMPARE(server.connectionCount(), reused ? 1 : 2);
}

// Two GETs share connection 0, which nothing has closed. The POST still goes out on connection 1,
// so it never depends on a kept connection being alive.
void TestHttpRequest::postOpensNewConnection() {
    ScriptedServer server;
    server.enqueue(ScriptedServer::Reply::ok("a"));
    server.enqueue(ScriptedServer::Reply::ok("b"));
    server.enqueue(ScriptedServer::Reply::ok("c"));
    HttpClient http;
    const QString address = server.root() + "velmora/zanpo/x.php";
    QCOMPARE(http.get(address), QByteArray("a"));
    QCOMPARE(http.get(address), QByteArray("b"));
    MultipartBody body;
    body.addText("texto", "t");
    QCOMPARE(http.post(address, body), QByteArray("c"));
    QVERIFY(server.waitForRequests(3));
    const auto requests = server.requests();
    QCOMPARE(requests.at(0).connection, 0);
    QCOMPARE(requests.at(1).connection, 0);
    QCOMPARE(requests.at(2).connection, 1);
}

// A connection we kept open, closed by the server meanwhile: the GET goes again, once, on a
// new connection, and no reply byte is lost or doubled.
void TestHttpRequest::keptConnectionClosedByServerIsReopened() {
    ScriptedServer server;
    server.enqueue(ScriptedServer::Reply::ok("primeiro").closing());
    server.enqueue(ScriptedServer::Reply::ok("segundo"));
    HttpClient http;
    const QString address = server.root() + "velmora/zanpo/x.php";
    QCOMPARE(http.get(address), QByteArray("primeiro"));
    // The test doesn't wait for the close, so the client may notice it before or after sending.
    // The result has to be the same in both cases.
    QCOMPARE(http.get(address), QByteArray("segundo"));
    QCOMPARE(server.connectionCount(), 2);
    const auto requests = server.requests();
    // Takes the last request rather than a fixed index, since how many requests were recorded may
    // depend on when the close was noticed.
    QCOMPARE(requests.last().connection, 1);
}

// A QCoreApplication is enough here, as nothing is drawn.
QTEST_GUILESS_MAIN(TestHttpRequest)
#include "tst_httprequest.moc"
