// The stand-in service against clients that mean harm: the real binary under tight limits,
// attacked over sockets from several loopback addresses (each 127.x.y.z a client of its own).
// After each attack it still answers a normal login, and its peak memory stays small.
#include "RawHttp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "support/StandIn.h"

namespace {

const QByteArray kRoot = "/velmora/zanpo/";
const QByteArray kLogin = kRoot + "velLog.php?Login=ana&Senha=senha";
const QByteArray kUploadKeys = "?Login=ana&Senha=senha&Pfx=cast&Scp=cena";
constexpr int kHeadTimeoutS = 5;
constexpr int kIdleTimeoutS = 8;
// A body must bring 1 KiB a second over each window of this.
constexpr int kRateWindowS = 4;
constexpr int kPerAddress = 8;
constexpr int kConnections = 24;
constexpr int kLoginFailures = 3;
constexpr int kAddressFailures = 6;
// Longer than any series of failures below takes, even where a loaded machine needs seconds
// for one password hash.
constexpr int kFailureWindowS = 300;
// The window of the server that shows failures being forgotten; one failure fills it.
constexpr int kShortWindowS = 8;
// Far above what a bounded attack costs, far below what the unbounded ones cost.
constexpr qint64 kGrowthKiB = 32 * 1024;
const QStringList kEachLoopback = {"--loopback-clients", "each"};

QHostAddress loopback(int last) {
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(last));
}

using Connections = std::vector<std::unique_ptr<RawConnection>>;

}  // namespace

class TestStandInHostile : public QObject {
    Q_OBJECT

    StandIn server_;
    int checkAddress_ = 100;

    qint64 peak() const { return server_.peakMemoryKiB(); }
    RawReply get(const QByteArray& target, const QHostAddress& from = {}) {
        RawConnection connection(server_.port(), from);
        connection.send(getRequest(target));
        return connection.read();
    }
    void verifyLogin() {
        const RawReply reply = get(kLogin);
        QCOMPARE(reply.status, 200);
        QVERIFY2(reply.body.startsWith("Ok\r\n"), reply.body.constData());
    }
    // Connections from `addresses` addresses (first at `firstAddress`), each having had one
    // request answered and kept open ("idle"), holding half a request head ("head"), or
    // sending an upload's body ("body").
    Connections open(int addresses, int firstAddress, const QByteArray& mode) {
        Connections connections;
        for (int a = 0; a < addresses; ++a) {
            for (int i = 0; i < kPerAddress; ++i) {
                connections.push_back(openOne(firstAddress + a, mode));
            }
        }
        return connections;
    }
    std::unique_ptr<RawConnection> openOne(int address, const QByteArray& mode) {
        auto c = std::make_unique<RawConnection>(server_.port(), loopback(address));
        if (mode == "idle") {
            c->send(getRequest(kLogin));
            const RawReply reply = c->read();
            if (reply.status != 200) {
                qWarning("an idle connection's request got %d", reply.status);
            }
        } else if (mode == "head") {
            c->send("GET " + kLogin);
        } else {
            c->send(postRequest(kRoot + "velPtScp.php" + kUploadKeys, QByteArray(100000, 'b'),
                                kBoundary)
                        .left(1000));
        }
        return c;
    }
    // Opens again, from `address`, every connection of `held` the service closed: a body whose
    // head was not judged yet makes room for a newcomer as a head does, and a body that stays
    // still is cut once its rate window ends.
    bool reopened(Connections& held, int address, const QByteArray& mode) {
        for (auto& c : held) {
            if (c->closedByPeer(0)) {
                c = openOne(address, mode);
            }
        }
        return true;
    }

  private slots:
    void initTestCase() {
        for (const char* login : {"ana", "bia", "gil", "hugo", "joao"}) {
            QCOMPARE(
                server_.admin({"--add-account", login, "--name", "X", "--email", "x@x"}, "senha"),
                0);
        }
        QCOMPARE(server_.admin(
                     {"--add-adventure", "cast", "--adventure-name", "Castelo", "--owner", "ana"}),
                 0);
        QVERIFY(server_.start(kEachLoopback +
                              QStringList{"--max-connections", QString::number(kConnections),
                                          "--max-per-address", QString::number(kPerAddress),
                                          "--head-timeout", QString::number(kHeadTimeoutS),
                                          "--idle-timeout", QString::number(kIdleTimeoutS),
                                          "--login-failures", QString::number(kLoginFailures),
                                          "--address-failures", QString::number(kAddressFailures),
                                          "--failure-window", QString::number(kFailureWindowS),
                                          "--body-rate-window", QString::number(kRateWindowS),
                                          "--body-min-rate", "1024"}));
        verifyLogin();
    }

    void cleanupTestCase() { QVERIFY(server_.stop()); }

    // Bad framing, and heads that must be answered before their body is read.
    void refusedFromTheHead_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");

        const QByteArray chunkedGet =
            "GET " + kLogin + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
        QTest::newRow("trailer field over 64 KiB")
            << chunkedGet + "0\r\nX-Big: " + QByteArray(100000, 'a') + "\r\n\r\n"
            << 400;
        QByteArray manyFields = chunkedGet + "0\r\n";
        manyFields += QByteArray("a: b\r\n").repeated(12 * 1024 * 1024) + "\r\n";
        QTest::newRow("trailer of 72 MiB in short fields") << manyFields << 400;
        QTest::newRow("chunk extension over 64 KiB")
            << chunkedGet + "1;" + QByteArray(100000, 'e') + "\r\nx\r\n0\r\n\r\n"
            << 400;

        // The body holds a second request: read as one, it would create an account.
        const QByteArray smuggled = "GET " + kRoot +
                                    "velNwUsr.php?Login=contra&Senha=x&Email=e&Nome=n "
                                    "HTTP/1.1\r\nHost: x\r\n\r\n";
        // As one chunk, or as it is where a reader that ignores the coding would take it.
        const auto coded = [&](const QByteArray& fields, const QByteArray& version, bool chunk) {
            return "POST " + kRoot + "velPtScp.php" + kUploadKeys + " " + version +
                   "\r\nHost: x\r\n" + fields + "\r\n" +
                   (chunk ? QByteArray::number(smuggled.size(), 16) + "\r\n" + smuggled +
                                "\r\n0\r\n\r\n"
                          : smuggled);
        };
        QTest::newRow("unknown coding")
            << coded("Transfer-Encoding: gzip\r\n", "HTTP/1.1", false) << 400;
        QTest::newRow("unknown coding before chunked")
            << coded("Transfer-Encoding: gzip, chunked\r\n", "HTTP/1.1", true) << 501;
        QTest::newRow("chunked not last")
            << coded("Transfer-Encoding: chunked, gzip\r\n", "HTTP/1.1", false) << 400;
        QTest::newRow("chunked in two fields")
            << coded("Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", "HTTP/1.1",
                     true)
            << 400;
        QTest::newRow("chunked over HTTP/1.0")
            << coded("Transfer-Encoding: chunked\r\n", "HTTP/1.0", true) << 400;

        // Only the head is sent: the reply must come without the body.
        const QByteArray gib =
            "\r\nContent-Length: 1073741824\r\nContent-Type: "
            "multipart/form-data; boundary=B\r\n\r\n";
        QTest::newRow("unknown script, 1 GiB declared")
            << "POST " + kRoot + "velXyz.php" + kUploadKeys + " HTTP/1.1" + gib << 404;
        QTest::newRow("outside the scripts, 1 GiB declared") << "POST /tmp/x HTTP/1.1" + gib << 405;
        QTest::newRow("wrong method, 1 GiB declared")
            << "PUT " + kRoot + "velPtScp.php" + kUploadKeys + " HTTP/1.1" + gib << 405;
        QTest::newRow("upload without keys, 1 GiB declared")
            << "POST " + kRoot + "velPtScp.php HTTP/1.1" + gib << 200;
        QTest::newRow("upload with a wrong password, 1 GiB declared")
            << "POST " + kRoot + "velPtScp.php?Login=ana&Senha=errada&Pfx=cast&Scp=c HTTP/1.1" + gib
            << 200;
        QTest::newRow("upload of a name too long, 1 GiB declared")
            << "POST " + kRoot +
                   "velPtScp.php?Login=ana&Senha=senha&Pfx=cast&Scp=" + QByteArray(300, 'n') +
                   " HTTP/1.1" + gib
            << 200;
        QTest::newRow("upload past the body limit")
            << "POST " + kRoot + "velPtScp.php" + kUploadKeys +
                   " HTTP/1.1\r\nContent-Length: 2147483648\r\n\r\n"
            << 413;
        QTest::newRow("script read with a body of 1 MiB")
            << "GET " + kLogin + " HTTP/1.1\r\nContent-Length: 1048576\r\n\r\n"
            << 413;
    }
    void refusedFromTheHead() {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        const qint64 before = peak();
        {
            RawConnection connection(server_.port());
            QVERIFY(connection.connected());
            connection.send(request);
            const RawReply reply = connection.read();
            QCOMPARE(reply.status, status);
            QVERIFY(!reply.body.isEmpty());
            QVERIFY(!reply.body.startsWith("Ok"));
            QVERIFY(connection.closedByPeer(20000));
        }
        QVERIFY(server_.running());
        verifyLogin();
        // From an address of its own each time: a failed login counts against its address.
        QVERIFY(!get(kRoot + "velLog.php?Login=contra&Senha=x", loopback(checkAddress_++))
                     .body.startsWith("Ok"));
        QCOMPARE(QDir(server_.dataDir() + "/tmp").entryList(QDir::Files), QStringList());
        QVERIFY2(peak() - before < kGrowthKiB,
                 qPrintable(QStringLiteral("peak memory grew by %1 KiB").arg(peak() - before)));
    }

    void manyEmptyParts() {
        QByteArray body;
        body += QByteArray("--B\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\n\r\n")
                    .repeated(1024 * 1024);
        body += "--B--\r\n";
        const qint64 before = peak();
        RawConnection connection(server_.port());
        connection.send("POST " + kRoot + "velPtScp.php" + kUploadKeys +
                        " HTTP/1.0\r\nContent-Type: multipart/form-data; boundary=B\r\n"
                        "Content-Length: " +
                        QByteArray::number(body.size()) + "\r\n\r\n" + body);
        const RawReply reply = connection.read(60000);
        QCOMPARE(reply.status, 400);
        QVERIFY2(peak() - before < kGrowthKiB,
                 qPrintable(QStringLiteral("peak memory grew by %1 KiB").arg(peak() - before)));
        verifyLogin();
    }

    void accountCreationWaitsItsTurn() {
        // Several addresses, so no connection cap gets in the way.
        const qint64 before = peak();
        std::vector<std::thread> threads;
        std::vector<int> statuses(16);
        const quint16 port = server_.port();
        for (int i = 0; i < 16; ++i) {
            threads.emplace_back([&, i] {
                const QByteArray login = i % 2 ? "ana" : "novo" + QByteArray::number(i);
                RawConnection connection(port, loopback(30 + i % 4));
                connection.send(
                    getRequest(kRoot + "velNwUsr.php?Login=" + login + "&Senha=x&Email=e&Nome=n"));
                statuses[i] = connection.read(60000).status;
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        QCOMPARE(statuses, std::vector<int>(16, 200));
        // Two hashes of 64 MiB at a time at most; sixteen at once would be 1 GiB.
        QVERIFY2(peak() - before < 3 * 64 * 1024,
                 qPrintable(QStringLiteral("peak memory grew by %1 KiB").arg(peak() - before)));
        QVERIFY(get(kRoot + "velLog.php?Login=novo2&Senha=x").body.startsWith("Ok"));
    }

    void connectionCaps_data() {
        QTest::addColumn<int>("addresses");
        QTest::addColumn<int>("firstAddress");
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<int>("newcomer");  // last byte of its address
        QTest::addColumn<int>("status");

        QTest::newRow("one address full of kept connections")
            << 1 << 2 << QByteArray("idle") << 2 << 200;
        QTest::newRow("server full of kept connections")
            << 3 << 3 << QByteArray("idle") << 6 << 200;
        // A connection still sending its head makes room as an idle one does.
        QTest::newRow("one address full of stalled heads")
            << 1 << 7 << QByteArray("head") << 7 << 200;
        QTest::newRow("server full of stalled heads") << 3 << 8 << QByteArray("head") << 11 << 200;
        // Only connections in the middle of a request keep their place.
        QTest::newRow("one address full of bodies on their way")
            << 1 << 12 << QByteArray("body") << 12 << 503;
    }
    void connectionCaps() {
        QFETCH(int, addresses);
        QFETCH(int, firstAddress);
        QFETCH(QByteArray, mode);
        QFETCH(int, newcomer);
        QFETCH(int, status);
        Connections held = open(addresses, firstAddress, mode);
        RawReply reply;
        if (mode == "idle") {
            // A kept connection counts as idle once the server waits for its next request, a
            // moment after its reply went out: on a loaded machine the newcomer can come first.
            QTRY_VERIFY_WITH_TIMEOUT((reply = get(kLogin, loopback(newcomer))).status != 503,
                                     20000);
        } else if (mode == "body") {
            // A body counts once its head has been judged, a moment after it was sent: on a
            // loaded machine the newcomer can come first and take one's place.
            QTRY_VERIFY_WITH_TIMEOUT(reopened(held, firstAddress, mode) &&
                                         (reply = get(kLogin, loopback(newcomer))).status != 200,
                                     20000);
        } else {
            reply = get(kLogin, loopback(newcomer));
        }
        QCOMPARE(reply.status, status);
        if (status == 503) {
            QVERIFY2(reply.body.startsWith("Servi\xe7o ocupado"), reply.body.constData());
        } else {
            // The connection waiting the longest made room.
            QVERIFY(held.front()->closedByPeer());
            QVERIFY(held.back()->connected());
        }
        if (addresses == 1) {
            verifyLogin();  // other addresses are served meanwhile
        }
        if (mode != "idle") {
            // Stalled heads end at their deadline, stalled bodies at theirs.
            for (const auto& c : held) {
                QVERIFY(c->closedByPeer((kIdleTimeoutS + 15) * 1000));
            }
            QCOMPARE(get(kLogin, loopback(newcomer)).status, 200);
        }
    }

    // Three requests at once on a connection older than the head time: each head has its own.
    void pipelinedOnAnOldConnection() {
        RawConnection connection(server_.port(), loopback(41));
        connection.send(getRequest(kLogin));
        QCOMPARE(connection.read().status, 200);
        QVERIFY(!connection.closedByPeer((kHeadTimeoutS + 1) * 1000));
        connection.send(getRequest(kLogin) +
                        getRequest(kRoot + "velList.php?Login=ana&Senha=senha") +
                        getRequest(kLogin));
        for (int i = 0; i < 3; ++i) {
            const RawReply reply = connection.read();
            QCOMPARE(reply.status, 200);
            QVERIFY2(reply.body.startsWith("Ok\r\n"), reply.body.constData());
        }
    }

    void slowClients_data() {
        QTest::addColumn<QByteArray>("opening");  // sent at once
        QTest::addColumn<QByteArray>("drip");     // then a byte every 200 ms
        QTest::addColumn<int>("deadlineS");       // the server closes within this

        QTest::newRow("silent new connection") << QByteArray() << QByteArray() << kHeadTimeoutS;
        QTest::newRow("head a byte at a time")
            << QByteArray() << getRequest(kLogin).repeated(4) << kHeadTimeoutS;
        QTest::newRow("kept connection gone silent")
            << getRequest(kLogin) << QByteArray() << kIdleTimeoutS;
        QTest::newRow("small body a byte at a time")
            << QByteArray("GET " + kLogin + " HTTP/1.1\r\nContent-Length: 1000\r\n\r\n")
            << QByteArray(1000, 'x') << kRateWindowS;
        // Each byte comes well within the idle time: only the rate can cut it.
        QTest::newRow("upload a byte at a time")
            << postRequest(kRoot + "velPtScp.php" + kUploadKeys, QByteArray(100000, 'u'), kBoundary)
                   .left(400)
            << QByteArray(10000, 'u') << kRateWindowS;
    }
    void slowClients() {
        QFETCH(QByteArray, opening);
        QFETCH(QByteArray, drip);
        QFETCH(int, deadlineS);
        RawConnection connection(server_.port(), loopback(40));
        QVERIFY(connection.connected());
        QElapsedTimer clock;
        clock.start();
        connection.send(opening);
        bool closed = false;
        for (qsizetype i = 0; !closed && clock.elapsed() < (deadlineS + 15) * 1000; ++i) {
            if (i < drip.size()) {
                connection.send(drip.mid(i, 1));
            }
            closed = connection.closedByPeer(200);
        }
        QVERIFY2(closed, "the server kept a stalling client");
        verifyLogin();
    }

    void passwordGuessing_data() {
        QTest::addColumn<QByteArrayList>("failures");  // wrong logins or passwords, in turn
        QTest::addColumn<int>("from");
        QTest::addColumn<QByteArray>("login");  // then its right password
        QTest::addColumn<int>("loginFrom");
        QTest::addColumn<QByteArray>("reply");

        const QByteArray refused = "Muitas tentativas";
        const QByteArrayList gil(kLoginFailures, "gil");
        QTest::newRow("a login past its allowance, from the guessing address")
            << gil << 20 << QByteArray("gil") << 20 << refused;
        // Failures on one login count from all addresses together.
        const QByteArrayList hugo(kLoginFailures, "hugo");
        QTest::newRow("a login past its allowance, from another address")
            << hugo << 21 << QByteArray("hugo") << 22 << refused;
        QByteArrayList many;
        for (int i = 0; i < kAddressFailures; ++i) {
            many << "zz" + QByteArray::number(i);
        }
        QTest::newRow("an address past its allowance")
            << many << 23 << QByteArray("bia") << 23 << refused;
        QTest::newRow("one mistake")
            << QByteArrayList{"bia"} << 24 << QByteArray("bia") << 24 << QByteArray("Ok");
    }
    void passwordGuessing() {
        QFETCH(QByteArrayList, failures);
        QFETCH(int, from);
        QFETCH(QByteArray, login);
        QFETCH(int, loginFrom);
        QFETCH(QByteArray, reply);
        for (const QByteArray& wrong : failures) {
            const RawReply r =
                get(kRoot + "velLog.php?Login=" + wrong + "&Senha=errada", loopback(from));
            QVERIFY2(r.body.startsWith("Login ou senha inv"), r.body.constData());
        }
        const RawReply r =
            get(kRoot + "velLog.php?Login=" + login + "&Senha=senha", loopback(loginFrom));
        QCOMPARE(r.status, 200);
        QVERIFY2(r.body.startsWith(reply), r.body.constData());
        verifyLogin();
    }

    // A login shut by guesses elsewhere (two fill its window here). An address that logged
    // in to it before gets in at once; a new one once the window ends, also while one address
    // goes on guessing: refused guesses shut the guesser out, and it can't add a failure as
    // each old one ages out.
    void shutLogin_data() {
        QTest::addColumn<bool>("ownerBefore");   // the address logged in before the guesses
        QTest::addColumn<bool>("keepGuessing");  // the guesser goes on, many times a second
        QTest::addColumn<bool>("atOnce");        // served at once, not only after the window
        QTest::newRow("a new address, after the window") << false << false << false;
        QTest::newRow("a new address while one goes on guessing") << false << true << false;
        QTest::newRow("the owner's address, at once") << true << true << true;
    }
    void shutLogin() {
        QFETCH(bool, ownerBefore);
        QFETCH(bool, keepGuessing);
        QFETCH(bool, atOnce);
        StandIn shut;
        QVERIFY(shut.addAccount(QStringLiteral("ivo"), QStringLiteral("senha"), QStringLiteral("X"),
                                QStringLiteral("x@x")));
        QVERIFY2(shut.start(kEachLoopback + QStringList{"--login-failures", "2", "--failure-window",
                                                        QString::number(kShortWindowS)}),
                 qPrintable(shut.error()));
        const quint16 port = shut.port();
        const auto login = [port](const QByteArray& password, int from) {
            RawConnection connection(port, loopback(from));
            connection.send(getRequest(kRoot + "velLog.php?Login=ivo&Senha=" + password));
            return connection.read().body;
        };
        if (ownerBefore) {
            QVERIFY(login("senha", 42).startsWith("Ok\r\n"));
        }
        QVERIFY(login("errada1", 25).startsWith("Login ou senha inv"));
        QVERIFY(login("errada2", 25).startsWith("Login ou senha inv"));
        std::atomic<bool> stop{false};
        std::atomic<int> guessed{0};
        std::thread guesser([&] {
            // Fifty guesses a second: one lands as soon as an old failure ages out.
            for (int i = 0; keepGuessing && !stop && i < 5000; ++i) {
                login("chute" + QByteArray::number(i), 25);
                ++guessed;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        QByteArray body = login("senha", 42);
        if (!atOnce) {
            QVERIFY2(body.startsWith("Muitas tentativas"), body.constData());
            // The owner tries again once a second, as a person would.
            QElapsedTimer clock;
            clock.start();
            while (!body.startsWith("Ok\r\n") && clock.elapsed() < (kShortWindowS + 30) * 1000) {
                QTest::qWait(1000);
                body = login("senha", 42);
            }
        }
        stop = true;
        guesser.join();
        qInfo("%d guesses meanwhile", guessed.load());
        QVERIFY2(body.startsWith("Ok\r\n"), body.constData());
        QVERIFY(shut.stop());
    }

    // Every 127.x.y.z address counts as the one client it is, unless told otherwise.
    void loopbackIsOneClient_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("created");  // of 8, two from each of four addresses
        QTest::newRow("by default") << QStringList{} << 2;
        QTest::newRow("each apart") << kEachLoopback << 8;
    }
    void loopbackIsOneClient() {
        QFETCH(QStringList, options);
        QFETCH(int, created);
        StandIn standIn;
        QVERIFY2(standIn.start(options + QStringList{"--accounts-per-address", "2"}),
                 qPrintable(standIn.error()));
        int made = 0;
        for (int i = 0; i < 8; ++i) {
            RawConnection connection(standIn.port(), loopback(50 + i % 4));
            connection.send(getRequest(kRoot + "velNwUsr.php?Login=lb" + QByteArray::number(i) +
                                       "&Senha=x&Email=e&Nome=n"));
            const RawReply reply = connection.read(60000);
            QCOMPARE(reply.status, 200);
            made += reply.body.startsWith("Conta criada") ? 1 : 0;
        }
        QCOMPARE(made, created);
        QVERIFY(standIn.stop());
    }

    // Full both overall and in heads: one newcomer closes one waiting connection, the oldest
    // head, and nothing else.
    void oneClosedForOneNewcomer() {
        StandIn standIn;
        QVERIFY2(standIn.addAccount(QStringLiteral("ana"), QStringLiteral("senha"),
                                    QStringLiteral("X"), QStringLiteral("x@x")),
                 qPrintable(standIn.error()));
        QVERIFY2(standIn.start(kEachLoopback + QStringList{"--max-connections", "4", "--max-heads",
                                                           "2", "--head-timeout", "60"}),
                 qPrintable(standIn.error()));
        Connections idle;
        for (int a : {61, 62}) {
            idle.push_back(std::make_unique<RawConnection>(standIn.port(), loopback(a)));
            idle.back()->send(getRequest(kLogin));
            QCOMPARE(idle.back()->read().status, 200);
        }
        Connections heads;
        for (int a : {63, 64}) {
            heads.push_back(std::make_unique<RawConnection>(standIn.port(), loopback(a)));
            heads.back()->send("GET " + kLogin);
            // The first is silent longest.
            QVERIFY(!heads.back()->closedByPeer(200));
        }
        RawConnection newcomer(standIn.port(), loopback(65));
        newcomer.send(getRequest(kLogin));
        QCOMPARE(newcomer.read().status, 200);
        QVERIFY(heads.front()->closedByPeer());
        QVERIFY2(!heads.back()->closedByPeer(1000), "a second head was closed");
        for (const auto& c : idle) {
            QVERIFY2(!c->closedByPeer(1000), "an idle connection was closed too");
        }
        QVERIFY(standIn.stop());
    }

    void accountsPerAddress() {
        // The first ones take a hash each; past the allowance no hash is made.
        constexpr int kAllowance = 5;
        int created = 0;
        int refused = 0;
        for (int i = 0; i < 30; ++i) {
            const RawReply reply = get(kRoot + "velNwUsr.php?Login=muitas" + QByteArray::number(i) +
                                           "&Senha=x&Email=e&Nome=n",
                                       loopback(43));
            QCOMPARE(reply.status, 200);
            if (reply.body.startsWith("Conta criada")) {
                ++created;
            } else {
                QVERIFY2(reply.body.startsWith("Muitas contas criadas deste endere\xe7o!"),
                         reply.body.constData());
                ++refused;
            }
        }
        QCOMPARE(created, kAllowance);
        QCOMPARE(refused, 30 - kAllowance);
        QVERIFY(get(kRoot + "velLog.php?Login=muitas4&Senha=x").body.startsWith("Ok\r\n"));
        QVERIFY(get(kRoot + "velLog.php?Login=muitas5&Senha=x", loopback(45))
                    .body.startsWith("Login ou senha"));
        // Another address is not held back by this one.
        QVERIFY(get(kRoot + "velNwUsr.php?Login=outra&Senha=x&Email=e&Nome=n", loopback(44))
                    .body.startsWith("Conta criada"));
    }

    void unknownLoginCostsAHash() {
        // The median of three of each: a wrong password runs a hash check; so must a login
        // that doesn't exist, or its speed tells who has an account.
        const auto median = [&](const QByteArray& login, int from) {
            std::vector<qint64> ms;
            for (int i = 0; i < 3; ++i) {
                QElapsedTimer clock;
                clock.start();
                const RawReply r = get(
                    kRoot + "velLog.php?Login=" + login + "&Senha=errada" + QByteArray::number(i),
                    loopback(from));
                ms.push_back(clock.elapsed());
                if (!r.body.startsWith("Login ou senha inv")) {
                    qWarning("%s", r.body.constData());
                }
            }
            std::sort(ms.begin(), ms.end());
            return ms[1];
        };
        // warm: the first unknown login also makes the decoy hash
        get(kRoot + "velLog.php?Login=ninguem&Senha=x", loopback(26));
        const qint64 unknown = median("nada", 27);
        const qint64 wrong = median("joao", 28);
        qInfo("unknown login %lld ms, wrong password %lld ms", unknown, wrong);
        QVERIFY2(unknown * 3 >= wrong, "an unknown login is answered much faster");
    }
};

QTEST_GUILESS_MAIN(TestStandInHostile)
#include "tst_standinhostile.moc"
