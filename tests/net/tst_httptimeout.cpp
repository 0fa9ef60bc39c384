// Time-outs: none set at start, so a slow reply is waited for within the client's default
// limits; once set, a reply that stops sending fails after the read time-out.
#include <QElapsedTimer>
#include <QtTest>

#include "core/Failure.h"
#include "net/HttpClient.h"
#include "support/ScriptedServer.h"

using Reply = ScriptedServer::Reply;

namespace {

const QByteArray kHead = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n";

}  // namespace

class TestHttpTimeout : public QObject {
    Q_OBJECT

  private slots:
    void noTimeoutsAtStart();
    void slowReplyIsWaitedFor_data();
    void slowReplyIsWaitedFor();
    void stalledReplyFailsAfterReadTimeout();
    void heldReplyWaitsWithoutLimit();
};

void TestHttpTimeout::noTimeoutsAtStart() {
    HttpClient http;
    QCOMPARE(http.readTimeout(), 0);
    QCOMPARE(http.connectTimeout(), 0);
    http.setReadTimeout(5000);
    http.setConnectTimeout(5000);
    QCOMPARE(http.readTimeout(), 5000);
    QCOMPARE(http.connectTimeout(), 5000);
}

void TestHttpTimeout::slowReplyIsWaitedFor_data() {
    QTest::addColumn<int>("timeout");
    QTest::newRow("no time-out") << 0;
    QTest::newRow("5000 ms, pause well inside it") << 5000;
}

void TestHttpTimeout::slowReplyIsWaitedFor() {
    QFETCH(int, timeout);
    ScriptedServer server;
    server.enqueue(Reply::raw(kHead + "abc").pausing(300, "def"));
    HttpClient http;
    http.setReadTimeout(timeout);
    http.setConnectTimeout(timeout);
    QCOMPARE(http.get(server.root() + "x"), QByteArray("abcdef"));
}

void TestHttpTimeout::stalledReplyFailsAfterReadTimeout() {
    ScriptedServer server;
    server.enqueue(Reply::raw(kHead + "abc").stalling());
    HttpClient http;
    http.setReadTimeout(5000);
    http.setConnectTimeout(5000);
    QElapsedTimer clock;
    clock.start();
    try {
        http.get(server.root() + "velmora/zanpo/p-a.jpg");
        QFAIL("a stalled reply was taken as whole");
    } catch (const Failure& failure) {
        QCOMPARE(failure.text(), QStringLiteral("Tempo de espera esgotado."));
    }
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed >= 4500 && elapsed < 15000, QByteArray::number(elapsed));
}

// Without a time-out set the client waits for the reply (within its default limits): the test
// lets the reply go on only once the request is known to be waiting for it.
void TestHttpTimeout::heldReplyWaitsWithoutLimit() {
    ScriptedServer server;
    server.enqueue(Reply::raw(kHead + "abc").heldUntilRelease("def"));
    HttpClient http;
    QByteArray got;
    std::thread requester([&] { got = http.get(server.root() + "x"); });
    const bool arrived = server.waitForRequests(1);
    server.release();
    requester.join();
    QVERIFY(arrived);
    QCOMPARE(got, QByteArray("abcdef"));
}

QTEST_GUILESS_MAIN(TestHttpTimeout)
#include "tst_httptimeout.moc"
