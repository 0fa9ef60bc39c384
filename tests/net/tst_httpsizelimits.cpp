// Size limits against peers that send without end: a text reply, a media body, a head or a
// trailer over its bound is an ordinary failure, reached before more than the bound is held.
#include <QtTest>
#include <exception>

#include "core/Failure.h"
#include "net/ByteSink.h"
#include "net/HttpClient.h"
#include "support/PeakMemory.h"
#include "support/ScriptedServer.h"

using Reply = ScriptedServer::Reply;
Q_DECLARE_METATYPE(ScriptedServer::Reply)

namespace {

const QString kTooLarge = QStringLiteral("Resposta do servidor maior que o permitido.");
const QString kBadReply = QStringLiteral("Resposta inválida do servidor.");
constexpr qint64 kCap = 1 << 20;
// What the process may grow by while a capped reply is refused: the cap many times over, and
// far below what an unbounded read of an endless reply would take.
constexpr qint64 kPeakRiseLimit = qint64(96) << 20;

const QByteArray kChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

QByteArray chunk(const QByteArray& data) {
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

class CountingSink : public ByteSink {
  public:
    void write(const char*, std::size_t size) override { bytes += qint64(size); }
    qint64 bytes = 0;
};

HttpLimits cappedLimits() {
    HttpLimits limits;
    limits.maxTextReply = kCap;
    return limits;
}

// Rows shared by the text and the media tables: replies that never end or break a bound.
void addEndlessRows() {
    const QByteArray block(32 * 1024, 'x');
    QTest::newRow("declared length over the cap")
        << Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: 10737418240\r\n\r\n").endless(block)
        << kTooLarge << qint64(0);
    QTest::newRow("one chunk over the cap")
        << Reply::raw(kChunkedHead + "7fffffffffffffff\r\n").endless(block) << kTooLarge
        << qint64(0);
    QTest::newRow("chunked, never ending")
        << Reply::raw(kChunkedHead).endless(chunk(block)) << kTooLarge << kCap;
    QTest::newRow("read to close, never ending")
        << Reply::raw("HTTP/1.0 200 OK\r\n\r\n").endless(block) << kTooLarge << kCap;
    QTest::newRow("head fields without end")
        << Reply::raw("HTTP/1.1 200 OK\r\n").endless("X-Campo: valor\r\n") << kBadReply
        << qint64(0);
    QTest::newRow("status line without end")
        << Reply::raw("HTTP/1.1 200 ").endless(block) << kBadReply << qint64(0);
    QTest::newRow("trailer field over 64 KiB")
        << Reply::raw(kChunkedHead + chunk("Ok") + "0\r\nX-Fim: " + QByteArray(70000, 't') +
                      "\r\n\r\n")
               .closing()
        << kBadReply << qint64(2);
    // Small enough for the read buffer, too large for one header field.
    QTest::newRow("one trailer field of 64 KiB")
        << Reply::raw(kChunkedHead + chunk("Ok") + "0\r\nX: " + QByteArray(65535, 't') + "\r\n\r\n")
               .closing()
        << kBadReply << qint64(2);
    QTest::newRow("trailer of short fields without end")
        << Reply::raw(kChunkedHead + chunk("Ok") + "0\r\n").endless("X-Fim: t\r\n") << kBadReply
        << qint64(2);
    QTest::newRow("small trailer")
        << Reply::raw(kChunkedHead + chunk("Ok") + "0\r\nX-Fim: t\r\n\r\n") << QString()
        << qint64(2);
    QTest::newRow("exactly the cap") << Reply::ok(QByteArray(kCap, 'c')) << QString() << kCap;
}

}  // namespace

class TestHttpSizeLimits : public QObject {
    Q_OBJECT

  private slots:
    void textReply_data();
    void textReply();
    void mediaBody_data();
    void mediaBody();
    void postReplyIsCapped();
};

void TestHttpSizeLimits::textReply_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("failure");  // empty: success
    QTest::addColumn<qint64>("bodySize");  // on success
    addEndlessRows();
}

void TestHttpSizeLimits::textReply() {
    QFETCH(Reply, reply);
    QFETCH(QString, failure);
    QFETCH(qint64, bodySize);
    ScriptedServer server;
    server.enqueue(reply);
    HttpClient http;
    http.setLimits(cappedLimits());
    const qint64 before = peakResidentBytes();
    QVERIFY(before > 0);
    try {
        const QByteArray body = http.get(server.root() + "velmora/zanpo/velList.php?Senha=s");
        QVERIFY2(failure.isEmpty(), "the reply was taken");
        QCOMPARE(body.size(), bodySize);
    } catch (const Failure& caught) {
        QCOMPARE(caught.text(), failure);
    } catch (const std::exception& other) {
        QFAIL(other.what());
    }
    QVERIFY(peakResidentBytes() - before < kPeakRiseLimit);
}

void TestHttpSizeLimits::mediaBody_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<qint64>("sinkAtMost");
    addEndlessRows();
}

// A media reply over its bound fails with the failure type, which the download catches to
// skip that one file; the sink never takes more than the cap.
void TestHttpSizeLimits::mediaBody() {
    QFETCH(Reply, reply);
    QFETCH(QString, failure);
    QFETCH(qint64, sinkAtMost);
    ScriptedServer server;
    server.enqueue(reply);
    HttpClient http;
    CountingSink sink;
    const qint64 before = peakResidentBytes();
    QVERIFY(before > 0);
    try {
        http.getInto(server.root() + "velmora/zanpo/abc-som.wav", sink, kCap);
        QVERIFY2(failure.isEmpty(), "the body was taken");
        QCOMPARE(sink.bytes, sinkAtMost);
    } catch (const Failure& caught) {
        QCOMPARE(caught.text(), failure);
        QVERIFY2(sink.bytes <= sinkAtMost, QByteArray::number(sink.bytes));
    } catch (const std::exception& other) {
        QFAIL(other.what());
    }
    QVERIFY(peakResidentBytes() - before < kPeakRiseLimit);
}

void TestHttpSizeLimits::postReplyIsCapped() {
    ScriptedServer server;
    server.enqueue(Reply::raw("HTTP/1.0 200 OK\r\n\r\n").endless(QByteArray(32 * 1024, 'x')));
    HttpClient http;
    http.setLimits(cappedLimits());
    MultipartBody body;
    body.addText("texto", "linha");
    try {
        http.post(server.root() + "velmora/zanpo/velPtScp.php?Senha=s", body);
        QFAIL("an endless reply was taken");
    } catch (const Failure& caught) {
        QCOMPARE(caught.text(), kTooLarge);
    }
}

QTEST_GUILESS_MAIN(TestHttpSizeLimits)
#include "tst_httpsizelimits.moc"
