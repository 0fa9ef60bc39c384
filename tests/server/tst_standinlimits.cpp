// The stand-in service under a small body limit, and its clean stop.
#include "RawHttp.h"

#include <QRandomGenerator>
#include <QTest>

#include "support/StandIn.h"

class TestStandInLimits : public QObject {
    Q_OBJECT

    StandIn server_;
    QByteArray target_;

  private slots:
    void initTestCase() {
        QCOMPARE(
            server_.admin({"--add-account", "ana", "--name", "Ana", "--email", "a@x"}, "senha"), 0);
        QCOMPARE(server_.admin(
                     {"--add-adventure", "cast", "--adventure-name", "Castelo", "--owner", "ana"}),
                 0);
        QVERIFY(server_.start({"--max-body", "1000"}));
        target_ = "/velmora/zanpo/velPtImg.php?Login=ana&Senha=senha&Pfx=cast&Arq=";
    }

    void bodyLimit_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("status");
        QTest::newRow("within") << 500 << 200;
        QTest::newRow("past, declared length") << 5000 << 413;
        QTest::newRow("far past") << 3 * 1024 * 1024 << 413;
    }
    void bodyLimit() {
        QFETCH(int, size);
        QFETCH(int, status);
        // The size in the name gives each row its own file (f500.png, f5000.png), so the 404
        // expected after a refusal cannot be upset by a file another row stored.
        const QByteArray name = "f" + QByteArray::number(size) + ".png";
        const RawReply reply = exchange(
            server_.port(),
            postRequest(target_ + name, fileField("x.png", QByteArray(size, 'x')), kBoundary));
        QCOMPARE(reply.status, status);
        QVERIFY(!reply.body.isEmpty());
        const RawReply fetched =
            exchange(server_.port(), getRequest("/velmora/zanpo/cast-" + name));
        QCOMPARE(fetched.status, status == 200 ? 200 : 404);
    }

    void chunkedPastTheLimit() {
        // With no Content-Length the server can't refuse from the head alone; it has to count the
        // data as it comes.
        QByteArray body = "POST " + target_ +
                          "c.png HTTP/1.1\r\nTransfer-Encoding: chunked\r\n"
                          "Content-Type: multipart/form-data; boundary=" +
                          kBoundary + "\r\n\r\n";
        // Chunk sizes are hexadecimal: 400 is 1024 bytes, so the first chunk alone passes 1000 and
        // the three carry 3072.
        for (int i = 0; i < 3; ++i) {
            body += "400\r\n" + QByteArray(0x400, 'y') + "\r\n";
        }
        body += "0\r\n\r\n";
        QCOMPARE(exchange(server_.port(), body).status, 413);
        QCOMPARE(
            exchange(server_.port(), getRequest("/velmora/zanpo/velLog.php?Login=ana&Senha=senha"))
                .status,
            200);
    }

    void survivesNoise() {
        // Fixed seed: the same noise every run. Heads that start right, then go wrong.
        QRandomGenerator random(20261215);
        const QList<QByteArray> starts = {
            "", "GET ", "GET /velmora/zanpo/velLog.php?Login=ana&Senha=",
            "POST " + target_ + "x.png HTTP/1.0\r\n",
            "POST " + target_ +
                "x.png HTTP/1.0\r\nContent-Type: multipart/form-data; "
                "boundary=B\r\nContent-Length: 40\r\n\r\n--B\r\n"};
        for (int i = 0; i < 60; ++i) {
            // bounded leaves out its upper end, so the length is 1 to 399; the loop below fills
            // every byte.
            QByteArray noise(int(random.bounded(1, 400)), Qt::Uninitialized);
            for (auto& byte : noise) {
                // mostly printable, with line breaks and high bytes mixed in
                const quint32 roll = random.bounded(100);
                // Of 100 rolls, 0-7 give CR, 8-15 LF, 16-23 a byte from 0x80 to 0xFF, and the
                // other 76 a character from 32 to 126.
                byte = roll < 8    ? '\r'
                       : roll < 16 ? '\n'
                       : roll < 24 ? char(0x80 + random.bounded(128))
                                   : char(random.bounded(32, 127));
            }
            RawConnection connection(server_.port());
            QVERIFY(connection.connected());
            // Five starts against two endings: since 5 and 2 share no factor, 60 rounds send each
            // pair six times. The blank line on odd rounds ends a head that the noise left open.
            connection.send(starts[i % starts.size()] + noise + (i % 2 ? "\r\n\r\n" : ""));
            // whatever comes back, if anything, is a whole reply or a close
            const RawReply reply = connection.read(300);
            QVERIFY(reply.status == 0 || (reply.status >= 200 && reply.status < 600));
        }
        const RawReply alive =
            exchange(server_.port(), getRequest("/velmora/zanpo/velLog.php?Login=ana&Senha=senha"));
        QCOMPARE(alive.status, 200);
        QVERIFY(alive.body.startsWith("Ok\r\n"));
    }

    void stopsCleanlyWithAnIdleConnection() {
        RawConnection idle(server_.port());
        QVERIFY(idle.connected());
        // The idle client must still be open here, so that the next check sees the server's side
        // close it.
        QVERIFY(server_.stop());
        QVERIFY(idle.closedByPeer());
    }
};

QTEST_GUILESS_MAIN(TestStandInLimits)
#include "tst_standinlimits.moc"
