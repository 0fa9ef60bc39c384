// Time limits against peers that stall, drip or never take what is sent: every request ends,
// with the ordinary time-out text, while a slow but steady media body is let through.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "core/Failure.h"
#include "net/ByteSink.h"
#include "net/HttpClient.h"
#include "net/MultipartBody.h"
#include "support/ScriptedServer.h"

using Reply = ScriptedServer::Reply;
Q_DECLARE_METATYPE(ScriptedServer::Reply)

namespace {

const QString kTimedOut = QStringLiteral("Tempo de espera esgotado.");
// Wide enough for a loaded machine running sanitized builds; every limit below is far under.
constexpr qint64 kEndsWithinMs = 20000;

HttpLimits shortLimits() {
    HttpLimits limits;
    limits.connectMs = 1500;
    limits.idleMs = 1500;
    limits.replyMs = 2000;
    limits.progressWindowMs = 1500;
    limits.progressBytes = 1024;
    return limits;
}

class CountingSink : public ByteSink {
  public:
    void write(const char*, std::size_t size) override { bytes += qint64(size); }
    qint64 bytes = 0;
};

// A port that takes connections into its backlog and never accepts them: the handshake
// completes and sent bytes pile up unread. Once filled, further connects get no answer.
class SilentListener {
  public:
    SilentListener() {
        const boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::make_address("127.0.0.1"),
                                                      0);
        acceptor_.open(endpoint.protocol());
        acceptor_.bind(endpoint);
        acceptor_.listen(0);
    }
    QString root() const {
        return QStringLiteral("http://127.0.0.1:%1/").arg(acceptor_.local_endpoint().port());
    }
    // Takes the one place in the backlog.
    void fill() { filler_.connect(acceptor_.local_endpoint()); }

  private:
    boost::asio::io_context ioc_;
    boost::asio::ip::tcp::acceptor acceptor_{ioc_};
    boost::asio::ip::tcp::socket filler_{ioc_};
};

QByteArray headOf(qint64 contentLength) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(contentLength) + "\r\n\r\n";
}

}  // namespace

class TestHttpTimeLimits : public QObject {
    Q_OBJECT

  private slots:
    void hostilePeer_data();
    void hostilePeer();
    void slowSteadyMediaIsNotCut();
    void connectWithoutAnswer_data();
    void connectWithoutAnswer();
    void postToAPeerThatNeverReads();
};

void TestHttpTimeLimits::hostilePeer_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<bool>("media");        // getInto rather than get
    QTest::addColumn<int>("readTimeout");   // as the download sets it; 0: none
    QTest::addColumn<qint64>("atLeastMs");  // no limit may cut it sooner

    const QByteArray header = "X-Espera: " + QByteArray(4000, 'a') + "\r\n";
    const Reply dripHead = Reply::raw("HTTP/1.1 200 OK\r\n").trickling(100, header);
    const Reply dripBody = Reply::raw(headOf(4000)).trickling(100, QByteArray(4000, 'b'));

    QTest::newRow("accepts, never answers") << Reply::raw("").stalling() << false << 0 << 1400LL;
    QTest::newRow("answers half a head, then nothing")
        << Reply::raw("HTTP/1.1 200 OK\r\nContent-").stalling() << false << 0 << 1400LL;
    QTest::newRow("text: head drips") << dripHead << false << 0 << 1900LL;
    QTest::newRow("text: body drips") << dripBody << false << 0 << 1900LL;
    QTest::newRow("text: body drips inside the read time-out")
        << Reply::raw(headOf(4000)).trickling(100, QByteArray(4000, 'b')) << false << 1000
        << 1900LL;
    QTest::newRow("media: head drips") << dripHead << true << 0 << 1900LL;
    QTest::newRow("media: body drips") << dripBody << true << 0 << 1400LL;
    QTest::newRow("media: body drips inside the read time-out")
        << Reply::raw(headOf(4000)).trickling(100, QByteArray(4000, 'b')) << true << 1000 << 1400LL;
    QTest::newRow("media: body stops")
        << Reply::raw(headOf(4000) + "abc").stalling() << true << 0 << 1400LL;
    QTest::newRow("media: body stops, read time-out")
        << Reply::raw(headOf(4000) + "abc").stalling() << true << 500 << 400LL;
}

// The drips keep every gap under the idle limit, so only the overall deadline (a text, a
// head) or the progress rule (a media body) can end them.
void TestHttpTimeLimits::hostilePeer() {
    QFETCH(Reply, reply);
    QFETCH(bool, media);
    QFETCH(int, readTimeout);
    QFETCH(qint64, atLeastMs);
    ScriptedServer server;
    server.enqueue(reply);
    HttpClient http;
    http.setLimits(shortLimits());
    http.setReadTimeout(readTimeout);
    const QString address = server.root() + "velmora/zanpo/velLog.php?Login=ana&Senha=segredo";
    QElapsedTimer clock;
    clock.start();
    try {
        if (media) {
            CountingSink sink;
            http.getInto(address, sink, 1 << 20);
        } else {
            http.get(address);
        }
        QFAIL("the request ended as a success");
    } catch (const Failure& failure) {
        QCOMPARE(failure.text(), kTimedOut);
    }
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed >= atLeastMs && elapsed < kEndsWithinMs, QByteArray::number(elapsed));
}

// 8 KiB every 100 ms for 3 s: past the overall deadline of a text reply, yet every progress
// window is filled many times over, so the media body arrives whole.
void TestHttpTimeLimits::slowSteadyMediaIsNotCut() {
    QByteArray body(30 * 8 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < body.size(); ++i) {
        body[i] = char(i % 251);
    }
    ScriptedServer server;
    server.enqueue(Reply::raw(headOf(body.size())).trickling(100, body, 8 * 1024));
    HttpClient http;
    HttpLimits limits = shortLimits();
    limits.idleMs = 3000;
    limits.progressWindowMs = 3000;
    http.setLimits(limits);
    CountingSink sink;
    QElapsedTimer clock;
    clock.start();
    http.getInto(server.root() + "velmora/zanpo/abc-longo.ogg", sink, body.size());
    QCOMPARE(sink.bytes, body.size());
    QVERIFY2(clock.elapsed() > limits.replyMs, QByteArray::number(clock.elapsed()));
}

void TestHttpTimeLimits::connectWithoutAnswer_data() {
    QTest::addColumn<int>("connectTimeout");  // as the download sets it; 0: none
    QTest::addColumn<qint64>("atLeastMs");
    QTest::newRow("no connect time-out set: the default bound") << 0 << 1400LL;
    QTest::newRow("the download's 5000 ms is kept") << 5000 << 4900LL;
}

void TestHttpTimeLimits::connectWithoutAnswer() {
    QFETCH(int, connectTimeout);
    QFETCH(qint64, atLeastMs);
    SilentListener listener;
    listener.fill();
    HttpClient http;
    HttpLimits limits = shortLimits();
    limits.replyMs = 60000;
    http.setLimits(limits);
    http.setConnectTimeout(connectTimeout);
    QElapsedTimer clock;
    clock.start();
    try {
        http.get(listener.root() + "velmora/zanpo/velLog.php?Senha=segredo");
        QFAIL("a connection nobody answers succeeded");
    } catch (const Failure& failure) {
        QCOMPARE(failure.text(), kTimedOut);
    }
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed >= atLeastMs && elapsed < kEndsWithinMs, QByteArray::number(elapsed));
}

// The body goes out until the peer's buffers are full, then nothing moves: the upload ends
// by the idle limit instead of blocking the window for good.
void TestHttpTimeLimits::postToAPeerThatNeverReads() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("grande.wav");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'w');
        for (int i = 0; i < 64; ++i) {
            QCOMPARE(file.write(block), block.size());
        }
    }
    SilentListener listener;
    HttpClient http;
    http.setLimits(shortLimits());
    MultipartBody body;
    body.addFile("Img", path, "image/jpg");
    QElapsedTimer clock;
    clock.start();
    try {
        http.post(listener.root() + "velmora/zanpo/velPtImg.php?Senha=segredo", body);
        QFAIL("an upload nobody reads succeeded");
    } catch (const Failure& failure) {
        QCOMPARE(failure.text(), kTimedOut);
    }
    QVERIFY2(clock.elapsed() < kEndsWithinMs, QByteArray::number(clock.elapsed()));
}

QTEST_GUILESS_MAIN(TestHttpTimeLimits)
#include "tst_httptimelimits.moc"
