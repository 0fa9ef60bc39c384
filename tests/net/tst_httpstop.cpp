// The client and a stop asked for, and what its failures say: a fetch ends at its next wait; an
// upload whose answer is kept back gets a short grace, and none once asked to stop at once; a
// service that answers from the head and closes while the body still goes has its answer read.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <thread>

#include "core/StopRequest.h"
#include "net/HttpClient.h"
#include "net/HttpFailures.h"
#include "support/PlatformTraits.h"
#include "support/ScriptedServer.h"

using Reply = ScriptedServer::Reply;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

constexpr int kWaitMs = 20000;

// Asks `stop` once the server holds `requests` requests, from a thread of its own.
std::thread stopOnce(ScriptedServer& server, int requests, StopRequest& stop, bool now) {
    return std::thread([&server, requests, &stop, now] {
        if (server.waitForRequests(requests, kWaitMs)) {
            if (now) {
                stop.requestNow();
            } else {
                stop.request();
            }
        }
    });
}

}  // namespace

class TestHttpStop : public QObject {
    Q_OBJECT
  private slots:
    void stopEndsAWait_data();
    void stopEndsAWait();
    void answerBeforeTheBodyIsRead();
};

void TestHttpStop::stopEndsAWait_data() {
    QTest::addColumn<bool>("post");
    QTest::addColumn<bool>("now");
    QTest::newRow("a fetch") << false << false;
    QTest::newRow("an upload") << true << false;
    QTest::newRow("an upload, at once") << true << true;
}

// The service takes the request and never answers; the client's own limits are a minute away.
// Once the stop is asked the request ends with TransferStopped.
void TestHttpStop::stopEndsAWait() {
    QFETCH(bool, post);
    QFETCH(bool, now);
    ScriptedServer server;
    server.enqueue(Reply::raw({}).stalling());
    HttpClient http;
    StopRequest stop;
    http.setStop(&stop);
    std::thread stopper = stopOnce(server, 1, stop, now);
    QElapsedTimer clock;
    clock.start();
    bool stopped = false;
    try {
        if (post) {
            MultipartBody body;
            body.addText("texto", "abc");
            http.post(server.root() + "velmora/zanpo/velPtScp.php?Scp=a", body);
        } else {
            http.get(server.root() + "velmora/zanpo/velLsScp.php");
        }
    } catch (const TransferStopped&) {
        stopped = true;
    } catch (const Failure& failure) {
        QWARN(qPrintable(failure.text()));
    }
    stopper.join();
    QVERIFY(stopped);
    // The grace is a second; the client's own limit for a silent service a minute.
    QVERIFY2(clock.elapsed() < 15000, QByteArray::number(clock.elapsed()));
}

// A peer that reads only the head, answers 413 and closes while the body (far over what the
// system buffers) still comes: the client fails with the answer, not with the broken send.
void TestHttpStop::answerBeforeTheBodyIsRead() {
    if (!keepsWhatCameBeforeAReset()) {
        QSKIP("the system drops an answer that came before the peer's reset");
    }
    net::io_context ioc;
    tcp::acceptor acceptor(ioc, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
    const quint16 port = acceptor.local_endpoint().port();
    std::thread peer([&] {
        boost::system::error_code ec;
        tcp::socket socket(ioc);
        acceptor.accept(socket, ec);
        if (ec) {
            return;
        }
        net::streambuf head;
        net::read_until(socket, head, "\r\n\r\n", ec);
        const std::string answer =
            "HTTP/1.0 413 Payload Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        net::write(socket, net::buffer(answer), ec);
        socket.close(ec);
    });
    const QString path = QDir::temp().filePath(
        QStringLiteral("tst_httpstop-%1.bin").arg(QCoreApplication::applicationPid()));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(QByteArray(32 << 20, 'x')) == (32 << 20));
    }
    const auto removeFile = qScopeGuard([&] { QFile::remove(path); });
    HttpClient http;
    int status = 0;
    HttpFailure::Kind kind = HttpFailure::Kind::Connection;
    QString text;
    try {
        MultipartBody body;
        body.addFile("Img", path, "image/jpg");
        http.post(
            QStringLiteral("http://127.0.0.1:%1/velmora/zanpo/velPtImg.php?Arq=s.wav").arg(port),
            body);
    } catch (const HttpFailure& failure) {
        status = failure.status();
        kind = failure.kind();
        text = failure.text();
    }
    peer.join();
    QCOMPARE(text, QStringLiteral("HTTP/1.0 413 Payload Too Large"));
    QCOMPARE(kind, HttpFailure::Kind::Status);
    QCOMPARE(status, 413);
}

QTEST_GUILESS_MAIN(TestHttpStop)
#include "tst_httpstop.moc"
