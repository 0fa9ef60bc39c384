// The guarded GET and the connection check.
#include <QtTest>

#include "core/Indicators.h"
#include "net/Connectivity.h"
#include "net/FetchChecked.h"
#include "net/HttpClient.h"
#include "net/ServiceAddress.h"
#include "support/RecordingFrontEnd.h"
#include "support/ScopedProcessSettings.h"
#include "support/ScriptedServer.h"

using Reply = ScriptedServer::Reply;
// Lets a Reply travel through QVariant, which the `reply` column and QFETCH rely on. The macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(ScriptedServer::Reply)

class TestFetchChecked : public QObject {
    Q_OBJECT

  private slots:
    void noConnection();
    void reply_data();
    void reply();
    void eventsRunBeforeTheRequest();
    void loopbackServiceCountsAsConnected_data();
    void loopbackServiceCountsAsConnected();
    void checkCanBeReplaced();
    void ipv6SiteRootConnects();
};

// Without a connection the caller gets a fixed text in place of a reply. The lamp turns lime and
// stays so, since the change to maroon belongs to a request that was made.
void TestFetchChecked::noConnection() {
    ScriptedServer server;
    // Queued so that a request sent by mistake would be answered with "Ok" and show up in the
    // result.
    server.enqueue(Reply::ok("Ok"));
    ScopedProcessSettings settings;
    settings.setConnected(false);
    RecordingFrontEnd form;
    HttpClient http;
    QCOMPARE(FetchChecked(http, form, server.root() + "velmora/zanpo/velLog.php"),
             QStringLiteral("Sem conexão!!!"));
    QCOMPARE(form.lamps, QList<Lamp>({Lamp::Lime}));
    // Events are processed even when no request follows.
    QCOMPARE(form.eventRounds, 1);
    // FetchChecked has returned: had it connected, the server would have counted it.
    QCOMPARE(server.connectionCount(), 0);
}

// Success returns the whole text, "Ok" line included; cutting that line off is left to the caller.
// The failures below all end in one and the same message.
void TestFetchChecked::reply_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("result");
    // Byte E3 is "ã" in Windows-1252; read as UTF-8 it would be invalid.
    QTest::newRow("success, Windows-1252 text")
        << Reply::ok("Ok\r\nJo\xe3o") << QStringLiteral("Ok\r\nJoão");
    QTest::newRow("success, NUL ends the text")
        << Reply::ok(QByteArray("Ok\0resto", 8)) << QStringLiteral("Ok");
    QTest::newRow("error status") << Reply::raw(
                                         "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
                                  << QStringLiteral("Tente novamente!");
    // A redirect is a failure and is not followed.
    QTest::newRow("302") << Reply::raw("HTTP/1.1 302 Found\r\nLocation: /\r\n\r\n")
                         << QStringLiteral("Tente novamente!");
    // A Location header alone spoils the reply, even with status 200 and a complete "Ok" body.
    QTest::newRow("200 with Location")
        << Reply::raw("HTTP/1.1 200 OK\r\nLocation: /\r\nContent-Length: 2\r\n\r\nOk")
        << QStringLiteral("Tente novamente!");
    QTest::newRow("closed without a reply")
        << Reply::raw("").closing() << QStringLiteral("Tente novamente!");
}

// The lamp goes from lime to maroon after failures as well as successes. The single request shows
// that nothing is retried and no Location is followed.
void TestFetchChecked::reply() {
    QFETCH(Reply, reply);
    ScriptedServer server;
    server.enqueue(reply);
    ScopedProcessSettings settings;
    settings.setConnected(true);
    RecordingFrontEnd form;
    HttpClient http;
    QTEST(FetchChecked(http, form, server.root() + "velmora/zanpo/velList.php?Login=a"), "result");
    QCOMPARE(form.lamps, QList<Lamp>({Lamp::Lime, Lamp::Maroon}));
    QCOMPARE(server.requests().size(), 1);
}

// The front end gets its round of events after the lamp is lit and before the request goes out, so
// the lime lamp can be seen while the call waits.
void TestFetchChecked::eventsRunBeforeTheRequest() {
    ScriptedServer server;
    server.enqueue(Reply::ok("Ok"));
    ScopedProcessSettings settings;
    settings.setConnected(true);
    RecordingFrontEnd form;
    // Neither start value is an expected one, so the test also fails if the callback is not run at
    // all.
    int requestsSeenByEvents = -1;
    Lamp lampSeenByEvents = Lamp::Red;
    form.onProcessEvents = [&] {
        requestsSeenByEvents = int(server.requests().size());
        lampSeenByEvents = form.lamp();
    };
    HttpClient http;
    QCOMPARE(FetchChecked(http, form, server.root() + "x"), QStringLiteral("Ok"));
    QCOMPARE(requestsSeenByEvents, 0);
    QCOMPARE(lampSeenByEvents, Lamp::Lime);
}

void TestFetchChecked::loopbackServiceCountsAsConnected_data() {
    QTest::addColumn<QString>("siteRoot");
    QTest::newRow("127.0.0.1") << "http://127.0.0.1:1/";
    QTest::newRow("127.1.2.3") << "http://127.1.2.3:8080/";
    QTest::newRow("localhost") << "http://localhost:1/";
    QTest::newRow("LocalHost, no port") << "http://LocalHost/";
    QTest::newRow("::1") << "http://[::1]:8080/";
}

void TestFetchChecked::loopbackServiceCountsAsConnected() {
    QFETCH(QString, siteRoot);
    ScopedProcessSettings settings;
    settings.setSiteRoot(siteRoot);
    QVERIFY(IsConnected());
}

// A check that is set overrides the built-in one, and setting an empty function brings the
// built-in one back.
void TestFetchChecked::checkCanBeReplaced() {
    ScopedProcessSettings settings;
    // The built-in check says yes to this root, so the "no" below can only come from the
    // replacement.
    settings.setSiteRoot(QStringLiteral("http://127.0.0.1:1/"));
    setConnectivityCheck([] { return false; });
    QVERIFY(!IsConnected());
    setConnectivityCheck({});
    QVERIFY(IsConnected());
}

// A site root written with an IPv6 literal: counted as connected, reached, and named in the
// Host header as it is written.
void TestFetchChecked::ipv6SiteRootConnects() {
    std::unique_ptr<ScriptedServer> server;
    try {
        // The constructor throws when it cannot listen on the IPv6 loopback. QSKIP then returns
        // from the test, so the code after the block can count on a server.
        server = std::make_unique<ScriptedServer>(ScriptedServer::Loopback::V6);
    } catch (const std::exception&) {
        QSKIP("this machine has no IPv6 loopback");
    }
    server->enqueue(Reply::ok("Ok"));
    QVERIFY(server->root().startsWith(QStringLiteral("http://[::1]:")));
    ScopedProcessSettings settings;
    // The connection is not forced on as in the tests above, so the built-in check has to
    // recognise `[::1]` for the request to go out.
    settings.setSiteRoot(server->root());
    RecordingFrontEnd form;
    HttpClient http;
    QCOMPARE(FetchChecked(http, form, ServiceRoot() + QStringLiteral("velLog.php?Login=a")),
             QStringLiteral("Ok"));
    // The request must have been recorded before `at(0)` is read.
    QVERIFY(server->waitForRequests(1));
    const QByteArray request = server->requests().at(0).bytes;
    // The Host header must follow the request line directly and keep both the brackets and the
    // port.
    QVERIFY2(request.startsWith("GET /velmora/zanpo/velLog.php?Login=a HTTP/1.1\r\nHost: [::1]:" +
                                QByteArray::number(server->port()) + "\r\n"),
             request.constData());
}

QTEST_GUILESS_MAIN(TestFetchChecked)
#include "tst_fetchchecked.moc"
