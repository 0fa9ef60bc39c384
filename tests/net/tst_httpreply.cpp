// How a reply becomes a body or a failure, and how a large body reaches its sink.
#include <QtTest>

#include "common/Win1252.h"
#include "core/Failure.h"
#include "core/TextLines.h"
#include "net/ByteSink.h"
#include "net/HttpClient.h"
#include "support/ScriptedServer.h"

using Reply = ScriptedServer::Reply;
// Test data columns keep their values in the meta-type system, so Reply is declared there for
// addColumn<Reply>() and QFETCH.
Q_DECLARE_METATYPE(ScriptedServer::Reply)

namespace {

// Expected once part of a reply has come and the connection ends before the rest. A close before
// the first byte has a text of its own, see the row "closed before the status line".
const QString kIncomplete = QStringLiteral("Resposta incompleta do servidor.");

// Joins what it is given and also keeps the shape of the delivery, so a test can tell a streamed
// body from one handed over in a single write.
class RecordingSink : public ByteSink {
  public:
    void write(const char* data, std::size_t size) override {
        bytes.append(data, qsizetype(size));
        largestPiece = std::max(largestPiece, size);
        ++pieces;
    }
    QByteArray bytes;
    std::size_t largestPiece = 0;
    int pieces = 0;
};

}  // namespace

// Each test scripts the replies first, then sends requests through a fresh HttpClient, so replies
// are used up in the order they were queued. The table test covers how a single reply is judged.
// The others look at what lasts beyond it: whether the connection is used again, and what a sink
// has received by then.
class TestHttpReply : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test pairs this with reply() by the _data suffix and runs reply() once for each row added
    // here.
    void reply_data();
    void reply();
    void failureClosesTheConnection();
    void refusedConnection();
    void bodyWithNulKeepsItsBytes();
    void largeBodyReachesTheSinkInPieces();
    void sinkFailureEndsTheRequest();
};

// A row gives either the body expected on success or the failure text; failing rows leave the body
// empty because reply() doesn't look at it then.
void TestHttpReply::reply_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("failure");  // empty: success

    QTest::newRow("Content-Length")
        << Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nabcde") << QByteArray("abcde")
        << QString();
    // Chunk sizes and their line ends must be stripped: 3 bytes "abc" and 2 bytes "de" join to
    // "abcde", and the chunk of size 0 ends the body.
    QTest::newRow("chunked") << Reply::raw(
                                    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                    "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n")
                             << QByteArray("abcde") << QString();
    // With neither a length nor chunks, only the close marks the end of the body. The part sent
    // after the pause still belongs to it, so a gap in the data must not be taken for the end.
    QTest::newRow("read to close")
        << Reply::raw("HTTP/1.0 200 OK\r\n\r\nabc").pausing(50, "de").closing()
        << QByteArray("abcde") << QString();
    // The 100 is an interim head without a body. The client has to drop it and read on to the 200,
    // whose body is the result.
    QTest::newRow("100 then 200") << Reply::raw(
                                         "HTTP/1.1 100 Continue\r\n\r\n"
                                         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nOk")
                                  << QByteArray("Ok") << QString();
    // No length is given and the script asks for no close, so the client must know from the status
    // that no body follows instead of reading on.
    QTest::newRow("204 has no body")
        << Reply::raw("HTTP/1.1 204 No Content\r\n\r\n") << QByteArray() << QString();
    QTest::newRow("empty body") << Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")
                                << QByteArray() << QString();
    QTest::newRow("201 is success")
        << Reply::raw("HTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nOk") << QByteArray("Ok")
        << QString();

    // A redirect is reported, not followed: the status line itself becomes the failure text.
    QTest::newRow("302") << Reply::raw(
                                "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/\r\n"
                                "Content-Length: 0\r\n\r\n")
                         << QByteArray() << QStringLiteral("HTTP/1.1 302 Found");
    QTest::newRow("301 without Location")
        << Reply::raw("HTTP/1.1 301 Moved\r\nContent-Length: 0\r\n\r\n") << QByteArray()
        << QStringLiteral("HTTP/1.1 301 Moved");
    // Like 204, a 304 ends with its head, but here the status is a failure.
    QTest::newRow("304") << Reply::raw("HTTP/1.1 304 Not Modified\r\n\r\n") << QByteArray()
                         << QStringLiteral("HTTP/1.1 304 Not Modified");
    // A Location header turns even a 200 with a complete body into a failure, and the body is not
    // returned.
    QTest::newRow("200 with Location")
        << Reply::raw("HTTP/1.1 200 OK\r\nLocation: /outra\r\nContent-Length: 2\r\n\r\nOk")
        << QByteArray()
        << QStringLiteral("O servidor pediu um redirecionamento, que não é seguido.");
    QTest::newRow("401") << Reply::raw("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n")
                         << QByteArray() << QStringLiteral("HTTP/1.1 401 Unauthorized");
    QTest::newRow("407") << Reply::raw(
                                "HTTP/1.1 407 Proxy Authentication Required\r\n"
                                "Content-Length: 0\r\n\r\n")
                         << QByteArray()
                         << QStringLiteral("HTTP/1.1 407 Proxy Authentication Required");
    // The reason phrase is decoded as Windows-1252, where byte e3 is "ã". Read as UTF-8, that lone
    // byte would not give this text.
    QTest::newRow("404, Windows-1252 reason")
        << Reply::raw("HTTP/1.1 404 N\xe3o encontrado\r\nContent-Length: 3\r\n\r\nnada")
        << QByteArray() << QStringLiteral("HTTP/1.1 404 Não encontrado");
    QTest::newRow("500") << Reply::raw("HTTP/1.0 500 Internal Server Error\r\n\r\n").closing()
                         << QByteArray() << QStringLiteral("HTTP/1.0 500 Internal Server Error");

    QTest::newRow("closed before the status line")
        << Reply::raw("").closing() << QByteArray()
        << QStringLiteral("A conexão foi fechada antes da resposta.");
    QTest::newRow("closed inside the head")
        << Reply::raw("HTTP/1.1 200 OK\r\nContent-Le").closing() << QByteArray() << kIncomplete;
    // 3 of the 10 announced bytes came. The short body must not be returned as if it were whole.
    QTest::newRow("closed before Content-Length is reached")
        << Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc").closing() << QByteArray()
        << kIncomplete;
    // The chunk announces 5 bytes and 2 arrive before the close.
    QTest::newRow("chunked body cut off")
        << Reply::raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab").closing()
        << QByteArray() << kIncomplete;
    QTest::newRow("not HTTP") << Reply::raw("SSH-2.0-x\r\n\r\n").closing() << QByteArray()
                              << QStringLiteral("Resposta inválida do servidor.");

    // A status line without a reason phrase: the status is the number after the first blank.
    QTest::newRow("no reason phrase") << Reply::raw("HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nOk")
                                      << QByteArray("Ok") << QString();
    QTest::newRow("no reason phrase, blank kept")
        << Reply::raw("HTTP/1.1 200 \r\nContent-Length: 2\r\n\r\nOk") << QByteArray("Ok")
        << QString();
    // The line end after "Ok" is part of the body, since a body read to the close is returned
    // untrimmed.
    QTest::newRow("no reason phrase, HTTP/1.0 read to close")
        << Reply::raw("HTTP/1.0 200\r\n\r\nOk\r\n").closing() << QByteArray("Ok\r\n") << QString();
    QTest::newRow("no reason phrase, chunked")
        << Reply::raw("HTTP/1.1 200\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nOk\r\n0\r\n\r\n")
        << QByteArray("Ok") << QString();
    QTest::newRow("no reason phrase, 100 then 200")
        << Reply::raw("HTTP/1.1 100\r\n\r\nHTTP/1.1 200\r\nContent-Length: 2\r\n\r\nOk")
        << QByteArray("Ok") << QString();
    // The failure text is the status line as it came, with no reason phrase filled in for the
    // number.
    QTest::newRow("no reason phrase, 404 as received")
        << Reply::raw("HTTP/1.1 404\r\nContent-Length: 0\r\n\r\n") << QByteArray()
        << QStringLiteral("HTTP/1.1 404");
    QTest::newRow("no reason phrase, 302")
        << Reply::raw("HTTP/1.1 302\r\nLocation: /\r\nContent-Length: 0\r\n\r\n") << QByteArray()
        << QStringLiteral("HTTP/1.1 302");
    // A status needs three digits. The body is complete here, so the status line alone makes the
    // reply invalid.
    QTest::newRow("two-digit status")
        << Reply::raw("HTTP/1.1 20\r\nContent-Length: 2\r\n\r\nOk") << QByteArray()
        << QStringLiteral("Resposta inválida do servidor.");
    // Lengths 2 and 4 contradict each other, and "OkOk" could be cut at either. The reply is
    // refused rather than one value picked, because a wrong guess would leave body bytes to be
    // read as the next reply.
    QTest::newRow("two different Content-Length values")
        << Reply::raw("HTTP/1.1 200\r\nContent-Length: 2\r\nContent-Length: 4\r\n\r\nOkOk")
        << QByteArray() << QStringLiteral("Resposta inválida do servidor.");
    QTest::newRow("no reason phrase, body cut short")
        << Reply::raw("HTTP/1.1 200\r\nContent-Length: 10\r\n\r\nOk").closing() << QByteArray()
        << kIncomplete;
}

void TestHttpReply::reply() {
    QFETCH(Reply, reply);
    QFETCH(QByteArray, body);
    QFETCH(QString, failure);
    ScriptedServer server;
    server.enqueue(reply);
    HttpClient http;
    // The password rides in the address; no failure text may show it.
    const QString address = server.root() + "velmora/zanpo/velLog.php?Login=ana&Senha=segredo";
    if (failure.isEmpty()) {
        QCOMPARE(http.get(address), body);
        return;
    }
    // QFAIL is reached only if get() returns normally. Comparing the whole text, not a part of it,
    // is also what proves that the password from the address isn't in it.
    try {
        http.get(address);
        QFAIL("the reply was taken as a success");
    } catch (const Failure& caught) {
        QCOMPARE(caught.text(), failure);
    }
}

// The 404 arrives whole, so its connection could carry another request. The client drops it all
// the same: the second get() succeeds, and the server counts two connections.
void TestHttpReply::failureClosesTheConnection() {
    ScriptedServer server;
    server.enqueue(Reply::raw("HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnada"));
    server.enqueue(Reply::ok("Ok"));
    HttpClient http;
    const QString address = server.root() + "velmora/zanpo/x.php";
    QVERIFY_THROWS_EXCEPTION(Failure, http.get(address));
    QCOMPARE(http.get(address), QByteArray("Ok"));
    QCOMPARE(server.connectionCount(), 2);
}

void TestHttpReply::refusedConnection() {
    quint16 port = 0;
    {
        // The server lives only inside this block. Its port is read while it listens and is closed
        // again when the block ends, which gives a port number that refuses connections.
        ScriptedServer closedSoon;
        port = closedSoon.port();
    }
    HttpClient http;
    try {
        http.get(QStringLiteral("http://127.0.0.1:%1/velmora/zanpo/x.php?Senha=segredo").arg(port));
        QFAIL("a request to a closed port succeeded");
    } catch (const Failure& caught) {
        // An exact match, so neither the address nor the password in it can be part of the text.
        QCOMPARE(caught.text(), QStringLiteral("Não foi possível conectar ao servidor."));
    }
}

void TestHttpReply::bodyWithNulKeepsItsBytes() {
    // The length is passed because the constructor would otherwise stop at the NUL: 4 bytes for
    // "Ok" and its line end, 5 for "antes", 1 NUL and 6 for "depois" make 16.
    const QByteArray body("Ok\r\nantes\0depois", 16);
    ScriptedServer server;
    server.enqueue(Reply::ok(body));
    HttpClient http;
    const QByteArray got = http.get(server.root() + "x");
    QCOMPARE(got, body);
    // get() keeps the bytes behind the NUL, but the text made from them ends there, so "depois"
    // doesn't show up in the lines.
    QCOMPARE(splitLines(replyText(got)), QStringList({"Ok", "antes"}));
}

void TestHttpReply::largeBodyReachesTheSinkInPieces() {
    QByteArray body(6 * 1024 * 1024 + 17, Qt::Uninitialized);
    // The i / 251 term shifts the pattern by one every 251 bytes, so it repeats only every 32128
    // bytes. A lost or doubled block of 32 or 64 KiB therefore changes the comparison, which a
    // plain i * 7, repeating every 256 bytes, would miss.
    for (qsizetype i = 0; i < body.size(); ++i) {
        body[i] = char((i * 7 + i / 251) & 0xff);
    }
    const qsizetype half = body.size() / 2;
    const QByteArray head =
        "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    ScriptedServer server;
    server.enqueue(Reply::raw(head + body.left(half)).pausing(50, body.mid(half)));
    HttpClient http;
    RecordingSink sink;
    // The limit equals the body size, so a body that exactly reaches its limit must still be
    // accepted.
    http.getInto(server.root() + "velmora/zanpo/abc-musica.ogg", sink, body.size());
    QCOMPARE(sink.bytes.size(), body.size());
    QVERIFY(sink.bytes == body);
    // Delivered as it arrives, never gathered whole first.
    QVERIFY(sink.pieces > 1);
    // Bounds the memory one write can need. At 65536 bytes a piece, the 6291473 bytes of this body
    // take at least 97 writes.
    QVERIFY(sink.largestPiece <= 64 * 1024);
}

// A sink that can't take a piece (a full disk) ends the request with its own text, and the
// half-read reply is not mistaken for the next one.
void TestHttpReply::sinkFailureEndsTheRequest() {
    class FullDisk : public ByteSink {
      public:
        void write(const char*, std::size_t) override { throw Failure("Disco cheio."); }
    };
    ScriptedServer server;
    // More than one 64 KiB piece, so the sink throws while much of this reply is still unread.
    server.enqueue(Reply::ok(QByteArray(200000, 'x')));
    server.enqueue(Reply::ok("seguinte"));
    HttpClient http;
    FullDisk sink;
    try {
        // The limit of 1048576 lies well above the 200000 bytes, so the sink's failure ends the
        // request, not the size.
        http.getInto(server.root() + "p-a.jpg", sink, 1 << 20);
        QFAIL("the sink's failure was lost");
    } catch (const Failure& failure) {
        QCOMPARE(failure.text(), QStringLiteral("Disco cheio."));
    }
    // On the old connection the leftover x bytes would be read as the head of this reply.
    QCOMPARE(http.get(server.root() + "x"), QByteArray("seguinte"));
    // Connections are numbered from 0, so 1 is the second one.
    QCOMPARE(server.requests().last().connection, 1);
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestHttpReply)
#include "tst_httpreply.moc"
