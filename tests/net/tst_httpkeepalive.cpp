// A connection the previous reply left open: checked before it carries the next request, and
// a request sent on it again only when sending twice changes nothing.
#include <QtTest>

#include "core/Failure.h"
#include "net/HttpClient.h"
#include "support/ScriptedServer.h"

using Reply = ScriptedServer::Reply;
using Resend = HttpClient::Resend;
Q_DECLARE_METATYPE(ScriptedServer::Reply)
Q_DECLARE_METATYPE(HttpClient::Resend)

class TestHttpKeepAlive : public QObject {
    Q_OBJECT

  private slots:
    void nextRequest_data();
    void nextRequest();
};

void TestHttpKeepAlive::nextRequest_data() {
    QTest::addColumn<Reply>("first");
    QTest::addColumn<bool>("waitForClose");       // until the server has closed after `first`
    QTest::addColumn<QList<Reply>>("then");       // what later requests get, in order
    QTest::addColumn<Resend>("resend");           // for the second request
    QTest::addColumn<QString>("result");          // the second reply, or its failure text
    QTest::addColumn<QList<int>>("connections");  // of every request that reached the server

    const Reply ok = Reply::ok("segundo");
    const QString closedEarly = QStringLiteral("A conexão foi fechada antes da resposta.");
    const QString incomplete = QStringLiteral("Resposta incompleta do servidor.");
    const Reply diesAfterRequest = Reply::raw("").closing();
    const Reply diesInsideReply = Reply::raw("HTTP/1.1 200 OK\r\nContent-Le").closing();
    const Reply diesInsideStatusLine = Reply::raw("HTTP/1.1 20").closing();

    for (const Resend resend : {Resend::IfConnectionDied, Resend::Never}) {
        const char* kind = resend == Resend::Never ? "creating" : "reading";
        // Nothing goes out on the closed connection, so nothing needs sending twice.
        QTest::addRow("%s: server shut its side before the request", kind)
            << Reply::ok("primeiro").closingOutput() << true << QList<Reply>{ok} << resend
            << "segundo" << QList<int>{0, 1};
        QTest::addRow("%s: server closed before the request", kind)
            << Reply::ok("primeiro").closing() << true << QList<Reply>{ok} << resend << "segundo"
            << QList<int>{0, 1};
        QTest::addRow("%s: stray bytes after the reply", kind)
            << Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\nprimeiroXYZ") << false
            << QList<Reply>{ok} << resend << "segundo" << QList<int>{0, 1};
        QTest::addRow("%s: open connection reused", kind)
            << Reply::ok("primeiro") << false << QList<Reply>{ok} << resend << "segundo"
            << QList<int>{0, 0};
        // Part of a reply came: the request did reach the service, never send it again.
        QTest::addRow("%s: connection dies inside the reply", kind)
            << Reply::ok("primeiro") << false << QList<Reply>{diesInsideReply, ok} << resend
            << incomplete << QList<int>{0, 0};
        QTest::addRow("%s: connection dies inside the status line", kind)
            << Reply::ok("primeiro") << false << QList<Reply>{diesInsideStatusLine, ok} << resend
            << incomplete << QList<int>{0, 0};
    }
    // Dead only after sending, with no reply byte: what the service did is unknown.
    QTest::newRow("reading: connection dies after the request: sent once more")
        << Reply::ok("primeiro") << false << QList<Reply>{diesAfterRequest, ok}
        << Resend::IfConnectionDied << "segundo" << QList<int>{0, 0, 1};
    QTest::newRow("creating: connection dies after the request: one request, a failure")
        << Reply::ok("primeiro") << false << QList<Reply>{diesAfterRequest, ok} << Resend::Never
        << closedEarly << QList<int>{0, 0};
}

void TestHttpKeepAlive::nextRequest() {
    QFETCH(Reply, first);
    QFETCH(bool, waitForClose);
    QFETCH(QList<Reply>, then);
    QFETCH(Resend, resend);
    QFETCH(QString, result);
    QFETCH(QList<int>, connections);
    ScriptedServer server;
    server.enqueue(first);
    for (const Reply& reply : then) {
        server.enqueue(reply);
    }
    HttpClient http;
    const QString address = server.root() + "velmora/zanpo/";
    QCOMPARE(http.get(address + "velLog.php?Login=ana"), QByteArray("primeiro"));
    if (waitForClose) {
        QVERIFY(server.waitForClosed(1));
    }
    QString got;
    try {
        got = QString::fromLatin1(
            http.get(address + "vebNwAdv.php?Login=ana&Pfx=abc&Nom=Novo", resend));
    } catch (const Failure& failure) {
        got = failure.text();
    }
    QCOMPARE(got, result);
    QVERIFY(server.waitForRequests(int(connections.size())));
    QList<int> seen;
    for (const auto& request : server.requests()) {
        seen.append(request.connection);
    }
    QCOMPARE(seen, connections);
}

QTEST_GUILESS_MAIN(TestHttpKeepAlive)
#include "tst_httpkeepalive.moc"
