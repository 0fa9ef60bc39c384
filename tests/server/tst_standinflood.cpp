// The stand-in service under its default limits against floods from many loopback
// addresses (each 127.x.y.z a client of its own): stalled request heads, guesses at one login
// from forty places while its owner works, and a flood of password checks beside an honest
// login.
#include "RawHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "support/StandIn.h"

namespace {

const QByteArray kRoot = "/velmora/zanpo/";
// The service's defaults these tests lean on.
constexpr int kHeadTimeoutS = 10;
constexpr int kPerAddress = 32;
constexpr int kLoginFailures = 5;
const QStringList kEachLoopback = {"--loopback-clients", "each"};

quint32 ip(int third, int fourth) {
    return (127u << 24) | (quint32(third) << 8) | quint32(fourth);
}

QHostAddress loopback(int third, int fourth) {
    return QHostAddress(ip(third, fourth));
}

// A blocking connection from `from` (host order) to the port; -1 when it failed.
int connectFrom(quint32 from, quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl(from);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    target.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One login on a fresh connection; the reply's body, empty when none came.
QByteArray login(quint16 port, const QHostAddress& from, const QByteArray& user,
                 const QByteArray& password) {
    RawConnection connection(port, from);
    connection.send(getRequest(kRoot + "velLog.php?Login=" + user + "&Senha=" + password));
    return connection.read(60000).body;
}

struct Replies {
    std::atomic<int> checked{0};  // a password was checked and found wrong
    std::atomic<int> refused{0};  // refused without a check
    std::atomic<int> other{0};
    std::mutex mutex;
    QByteArray firstOther;
    void count(const QByteArray& body) {
        if (body.startsWith("Login ou senha inv")) {
            ++checked;
        } else if (body.startsWith("Muitas tentativas")) {
            ++refused;
        } else if (other++ == 0) {
            std::lock_guard lock(mutex);
            firstOther = body.isEmpty() ? QByteArray("no reply") : body;
        }
    }
};

}  // namespace

class TestStandInFlood : public QObject {
    Q_OBJECT

    StandIn server_;

  private slots:
    void initTestCase() {
        QVERIFY2(server_.addAccount("ana", "senha", "Ana", "a@x"), qPrintable(server_.error()));
        QVERIFY2(server_.addAccount("alvo", "certa", "Alvo", "b@x"), qPrintable(server_.error()));
        QVERIFY2(server_.addAccount("dono", "certa", "Dono", "c@x"), qPrintable(server_.error()));
        QVERIFY2(server_.start(kEachLoopback), qPrintable(server_.error()));
    }

    void cleanupTestCase() { QVERIFY(server_.stop()); }

    // Nine addresses hold 32 half heads each, renewed before their deadline and whenever the
    // service closes one; eight clients from other addresses log in meanwhile, again and again.
    void stalledHeadsHoldNothing() {
        constexpr int kStallAddresses = 9;
        constexpr int kClients = 8;
        constexpr auto kAttack = std::chrono::seconds(3 * (kHeadTimeoutS - 2));
        const quint16 port = server_.port();
        std::atomic<bool> stop{false};
        std::atomic<int> opened{0};
        std::atomic<int> renewals{0};
        std::thread attacker([&] {
            const QByteArray half = "GET " + kRoot + "velLog.php?Login=";
            std::vector<pollfd> fds(kStallAddresses * kPerAddress, pollfd{-1, POLLIN, 0});
            const auto reopen = [&](std::size_t i) {
                if (fds[i].fd >= 0) {
                    ::close(fds[i].fd);
                }
                fds[i].fd = connectFrom(ip(1, 1 + int(i) / kPerAddress), port);
                fds[i].revents = 0;
                if (fds[i].fd >= 0) {
                    ::send(fds[i].fd, half.constData(), size_t(half.size()), MSG_NOSIGNAL);
                    ++opened;
                }
            };
            auto renewAt = std::chrono::steady_clock::now();
            while (!stop) {
                const auto now = std::chrono::steady_clock::now();
                if (now >= renewAt) {
                    for (std::size_t i = 0; i < fds.size(); ++i) {
                        reopen(i);
                    }
                    ++renewals;
                    renewAt = now + std::chrono::seconds(kHeadTimeoutS - 2);
                }
                // At most five rounds of replacements a second, as a steady attacker would.
                ::poll(fds.data(), fds.size(), 200);
                for (std::size_t i = 0; i < fds.size() && !stop; ++i) {
                    if (fds[i].fd < 0 || fds[i].revents != 0) {
                        reopen(i);
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            for (const pollfd& p : fds) {
                if (p.fd >= 0) {
                    ::close(p.fd);
                }
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(opened >= kStallAddresses * kPerAddress, 60000);

        std::vector<int> served(kClients, 0);
        std::vector<QByteArray> failed(kClients);
        std::vector<std::thread> clients;
        const auto end = std::chrono::steady_clock::now() + kAttack;
        for (int c = 0; c < kClients; ++c) {
            clients.emplace_back([&, c] {
                while (std::chrono::steady_clock::now() < end && failed[c].isEmpty()) {
                    const QByteArray body = login(port, loopback(2, 1 + c), "ana", "senha");
                    if (body.startsWith("Ok\r\n")) {
                        ++served[c];
                    } else {
                        failed[c] = body.isEmpty() ? QByteArray("no reply") : body;
                    }
                }
            });
        }
        for (auto& t : clients) {
            t.join();
        }
        stop = true;
        attacker.join();
        qInfo("%d stalled heads opened in %d renewals", opened.load(), renewals.load());
        QVERIFY(renewals >= 3);
        for (int c = 0; c < kClients; ++c) {
            QVERIFY2(failed[c].isEmpty(), qPrintable(QStringLiteral("client %1 after %2 logins: %3")
                                                         .arg(c)
                                                         .arg(served[c])
                                                         .arg(QString::fromLatin1(failed[c]))));
            QVERIFY2(served[c] >= 3, qPrintable(QString::number(served[c])));
        }
    }

    // Forty addresses guess one login at once: no more password checks than the login's
    // allowance, every other guess refused unchecked, the right password too, and the login
    // alone is held: the guessing addresses still log in to their own accounts.
    void manyAddressesGuessOneLogin() {
        constexpr int kAddresses = 40;
        constexpr int kGuesses = 3;
        const quint16 port = server_.port();
        Replies replies;
        std::vector<std::thread> guessers;
        for (int a = 0; a < kAddresses; ++a) {
            guessers.emplace_back([&, a] {
                for (int k = 0; k < kGuesses; ++k) {
                    replies.count(login(port, loopback(3, 1 + a), "alvo",
                                        "chute" + QByteArray::number(a * kGuesses + k)));
                }
            });
        }
        for (auto& t : guessers) {
            t.join();
        }
        qInfo("%d guesses checked, %d refused unchecked", replies.checked.load(),
              replies.refused.load());
        QVERIFY2(replies.other == 0, replies.firstOther.constData());
        QCOMPARE(replies.checked + replies.refused, kAddresses * kGuesses);
        QVERIFY(replies.checked >= 1);
        QVERIFY(replies.checked <= kLoginFailures);
        QVERIFY(login(port, loopback(3, 41), "alvo", "certa").startsWith("Muitas tentativas"));
        QVERIFY(login(port, loopback(3, 1), "ana", "senha").startsWith("Ok\r\n"));
    }

    // Forty addresses guess at a login while its owner, from an address that logged in to it
    // before, goes on logging in and listing: the owner is served throughout, before the login
    // is shut and after; an address new to the login is refused, the right password too.
    void ownerGetsInWhileOthersGuess() {
        constexpr int kAddresses = 40;
        constexpr int kGuesses = 3;
        const quint16 port = server_.port();
        const QHostAddress owner = loopback(6, 1);
        QVERIFY(login(port, owner, "dono", "certa").startsWith("Ok\r\n"));
        Replies replies;
        std::atomic<int> guessersLeft{kAddresses};
        std::vector<std::thread> guessers;
        for (int a = 0; a < kAddresses; ++a) {
            guessers.emplace_back([&, a] {
                for (int k = 0; k < kGuesses; ++k) {
                    replies.count(login(port, loopback(7, 1 + a), "dono",
                                        "chute" + QByteArray::number(a * kGuesses + k)));
                }
                --guessersLeft;
            });
        }
        // The owner's own work meanwhile: every request carries the password.
        const QByteArray list = kRoot + "velList.php?Login=dono&Senha=certa";
        int served = 0;
        QByteArray failed;
        QElapsedTimer clock;
        clock.start();
        while (failed.isEmpty() && clock.elapsed() < 120000 &&
               (guessersLeft > 0 || replies.refused == 0)) {
            const QByteArray body = served % 2 ? login(port, owner, "dono", "certa") : [&] {
                RawConnection c(port, owner);
                c.send(getRequest(list));
                return c.read(60000).body;
            }();
            if (body.startsWith("Ok\r\n")) {
                ++served;
            } else {
                failed = body.isEmpty() ? QByteArray("no reply") : body;
            }
        }
        for (auto& t : guessers) {
            t.join();
        }
        qInfo("owner served %d times; %d guesses checked, %d refused unchecked", served,
              replies.checked.load(), replies.refused.load());
        QVERIFY2(failed.isEmpty(), failed.constData());
        QVERIFY2(replies.other == 0, replies.firstOther.constData());
        QVERIFY(replies.checked <= kLoginFailures);
        QVERIFY(replies.refused > 0);  // the login was shut to the guessers
        QVERIFY(served >= 2);
        // Shut to everyone else, open to the owner.
        QVERIFY(login(port, loopback(6, 2), "dono", "certa").startsWith("Muitas tentativas"));
        QVERIFY(login(port, owner, "dono", "certa").startsWith("Ok\r\n"));
    }

    // A client sends its head a byte at a time while one stalled head from each of eighty
    // addresses (more than the heads' budget) comes in after it: the stalled heads make room
    // for each other, and the head still coming in is whole and answered.
    void steadyHeadOutlastsStalledOnes() {
        constexpr int kStallers = 80;
        constexpr int kMaxHeads = 64;  // the default
        StandIn standIn;
        QVERIFY2(standIn.addAccount("ana", "senha", "Ana", "a@x"), qPrintable(standIn.error()));
        // Time enough for a whole head on a loaded machine.
        QVERIFY2(standIn.start(kEachLoopback + QStringList{"--head-timeout", "60"}),
                 qPrintable(standIn.error()));
        const quint16 port = standIn.port();
        const QByteArray head = getRequest(kRoot + "velLog.php?Login=ana&Senha=senha", "HTTP/1.1",
                                           "X-Pad: " + QByteArray(4000, 'p') + "\r\n");
        RawConnection honest(port, loopback(8, 1));
        QVERIFY(honest.connected());
        honest.send(head.left(20));

        std::atomic<bool> stop{false};
        std::atomic<int> closed{0};
        std::thread attacker([&] {
            const QByteArray half = "GET " + kRoot + "velLog.php?Login=";
            std::vector<pollfd> fds;
            for (int i = 0; i < kStallers; ++i) {
                // The heads beside the honest one fill the room first; the rest come once
                // those have been silent a while, as a stalled head is, and the honest one
                // has kept coming in meanwhile. Without the pause the honest head's last byte
                // could be older than every staller's, and it would rightly go first.
                if (i == kMaxHeads - 1) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(500));
                }
                const int fd = connectFrom(ip(9, 1 + i), port);
                if (fd >= 0) {
                    ::send(fd, half.constData(), size_t(half.size()), MSG_NOSIGNAL);
                }
                fds.push_back({fd, POLLIN, 0});
            }
            while (!stop) {
                ::poll(fds.data(), fds.size(), 100);
                for (pollfd& p : fds) {
                    if (p.fd >= 0 && p.revents != 0) {
                        ::close(p.fd);
                        p.fd = -1;
                        ++closed;
                    }
                }
            }
            for (const pollfd& p : fds) {
                if (p.fd >= 0) {
                    ::close(p.fd);
                }
            }
        });
        // A byte every 20 ms until the stalled heads have made room for one another.
        qsizetype sent = 20;
        bool honestClosed = false;
        QElapsedTimer clock;
        clock.start();
        while (!honestClosed && sent < head.size() - 4 && clock.elapsed() < 40000 &&
               closed < kStallers + 1 - kMaxHeads) {
            honest.send(head.mid(sent++, 1));
            honestClosed = honest.closedByPeer(20);
        }
        const int closedBefore = closed;
        honest.send(head.mid(sent));
        const RawReply reply = honest.read();
        stop = true;
        attacker.join();
        qInfo("%d stalled heads closed while the honest head came in", closedBefore);
        QVERIFY2(!honestClosed, "the head still coming in was closed");
        QVERIFY(closedBefore >= kStallers + 1 - kMaxHeads);
        QCOMPARE(reply.status, 200);
        QVERIFY2(reply.body.startsWith("Ok\r\n"), reply.body.constData());
        QVERIFY(standIn.stop());
    }

    // Uploads that send a little over the least rate fill the service (256 connections by
    // default), from eleven addresses and accounts, each with as many at once as it may have:
    // a few other clients are served throughout, each newcomer closing the slowest body, while
    // the attacker opens again every upload the service closes. Each upload declares 20 MiB, so
    // that twenty-four of them fit in an account's quota.
    void slowBodiesHoldNothing() {
        constexpr int kAttackers = 11;
        constexpr int kPerAttacker = 24;  // the default --max-bodies
        constexpr int kMaxConnections = 256;
        constexpr int kClients = 4;
        constexpr auto kAttack = std::chrono::seconds(20);
        StandIn standIn;
        QVERIFY2(standIn.addAccount("ana", "senha", "Ana", "a@x"), qPrintable(standIn.error()));
        for (int a = 0; a < kAttackers; ++a) {
            const QString n = QString::number(a);
            QVERIFY2(standIn.addAccount("lento" + n, "senha", "Lento", "l@x"),
                     qPrintable(standIn.error()));
            QVERIFY2(standIn.addAdventure("le" + n, "Lenta", "lento" + n),
                     qPrintable(standIn.error()));
        }
        QVERIFY2(standIn.start(kEachLoopback), qPrintable(standIn.error()));
        const quint16 port = standIn.port();
        const auto upload = [](int a, int i) {
            const QByteArray n = QByteArray::number(a);
            const QByteArray field =
                "--B\r\nContent-Disposition: form-data; name=\"Img\"; "
                "filename=\"x.png\"\r\nContent-Type: image/png\r\n\r\n";
            return "POST " + kRoot + "velPtImg.php?Login=lento" + n + "&Senha=senha&Pfx=le" + n +
                   "&Arq=x" + QByteArray::number(i) +
                   ".png HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; "
                   "boundary=B\r\nContent-Length: 20971520\r\n\r\n" +
                   field;
        };
        const auto open = [&](int a, int i) {
            const int fd = connectFrom(ip(10, 1 + a), port);
            if (fd >= 0) {
                const QByteArray head = upload(a, i);
                ::send(fd, head.constData(), size_t(head.size()), MSG_NOSIGNAL);
            }
            return fd;
        };

        // One address and account may have twenty-four uploads on their way, not more: of
        // twenty-five at once, one is refused from its head.
        std::vector<pollfd> fds;
        for (int i = 0; i <= kPerAttacker; ++i) {
            fds.push_back({open(0, i), POLLIN, 0});
        }
        int refused = 0;
        QByteArray refusal;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30000 && (refused == 0 || clock.elapsed() < 2000)) {
            ::poll(fds.data(), fds.size(), 200);
            for (pollfd& p : fds) {
                if (p.fd >= 0 && p.revents != 0) {
                    char reply[512];
                    const ssize_t n = ::recv(p.fd, reply, sizeof reply, 0);
                    refusal = QByteArray(reply, int(std::max<ssize_t>(n, 0)));
                    ::close(p.fd);
                    p.fd = -1;
                    ++refused;
                }
            }
        }
        QCOMPARE(refused, 1);
        QVERIFY2(refusal.startsWith("HTTP/1.1 503") && refusal.contains("Servi\xe7o ocupado"),
                 refusal.constData());
        fds.erase(std::remove_if(fds.begin(), fds.end(), [](const pollfd& p) { return p.fd < 0; }),
                  fds.end());
        for (int a = 1; a < kAttackers; ++a) {
            for (int i = 0; i < kPerAttacker; ++i) {
                fds.push_back({open(a, i), POLLIN, 0});
            }
        }
        QCOMPARE(int(fds.size()), kAttackers * kPerAttacker);
        QVERIFY(fds.size() > std::size_t(kMaxConnections));

        std::atomic<bool> stop{false};
        std::atomic<int> reopened{0};
        std::atomic<int> rounds{0};
        std::thread attacker([&] {
            // Once a second: a little more of every body, and every upload the service
            // closed opened again.
            const QByteArray drip(1500, 'x');
            auto round = std::chrono::steady_clock::now();
            while (!stop) {
                const auto left = round - std::chrono::steady_clock::now();
                ::poll(
                    fds.data(), fds.size(),
                    int(std::max<qint64>(
                        0, std::chrono::duration_cast<std::chrono::milliseconds>(left).count())));
                for (pollfd& p : fds) {
                    if (p.fd >= 0 && p.revents != 0) {
                        ::close(p.fd);
                        p.fd = -1;
                    }
                }
                if (std::chrono::steady_clock::now() < round) {
                    continue;
                }
                round += std::chrono::seconds(1);
                for (std::size_t k = 0; k < fds.size() && !stop; ++k) {
                    pollfd& p = fds[k];
                    if (p.fd < 0) {
                        p.fd = open(int(k) / kPerAttacker, int(k) % kPerAttacker);
                        p.revents = 0;
                        ++reopened;
                    } else {
                        ::send(p.fd, drip.constData(), size_t(drip.size()),
                               MSG_NOSIGNAL | MSG_DONTWAIT);
                    }
                }
                ++rounds;
            }
        });
        // Every slow body has been sent: the service is full of them.
        QTRY_VERIFY_WITH_TIMEOUT(
            rounds >= 2 && login(port, loopback(11, 100), "ana", "senha").startsWith("Ok\r\n"),
            30000);

        std::vector<int> served(kClients, 0);
        std::vector<QByteArray> failed(kClients);
        std::vector<std::thread> clients;
        const auto end = std::chrono::steady_clock::now() + kAttack;
        for (int c = 0; c < kClients; ++c) {
            clients.emplace_back([&, c] {
                while (std::chrono::steady_clock::now() < end && failed[c].isEmpty()) {
                    RawConnection connection(port, loopback(11, 1 + c));
                    connection.send(getRequest(kRoot + "velLog.php?Login=ana&Senha=senha"));
                    const RawReply reply = connection.read(30000);
                    if (reply.body.startsWith("Ok\r\n")) {
                        ++served[c];
                    } else {
                        failed[c] = reply.status == 0 ? QByteArray("no reply")
                                                      : reply.statusLine + " " + reply.body;
                    }
                    connection.closedByPeer(200);  // a client's pause between requests
                }
            });
        }
        for (auto& t : clients) {
            t.join();
        }
        stop = true;
        attacker.join();
        for (const pollfd& p : fds) {
            if (p.fd >= 0) {
                ::close(p.fd);
            }
        }
        qInfo("%d slow uploads opened again after the service closed them", reopened.load());
        for (int c = 0; c < kClients; ++c) {
            QVERIFY2(failed[c].isEmpty(), qPrintable(QStringLiteral("client %1 after %2 logins: %3")
                                                         .arg(c)
                                                         .arg(served[c])
                                                         .arg(QString::fromLatin1(failed[c]))));
            QVERIFY2(served[c] >= 3, qPrintable(QString::number(served[c])));
        }
        QVERIFY(reopened > 0);
        QVERIFY(standIn.stop());
    }

    // A flood of checks from twelve addresses, four at a time each, on logins that never get
    // past their allowance: an honest first login elsewhere waits about one check, not the
    // flood's queue. Judged against the same login without the flood, so a slow machine
    // scales both: the flood may add a second, or twice the quiet time where that is more.
    void floodDelaysOthersLittle() {
        constexpr int kFloodAddresses = 12;
        constexpr int kPerFloodAddress = 4;
        constexpr int kMeasured = 3;
        StandIn flooded;
        for (int i = 0; i < 2 * kMeasured; ++i) {
            QVERIFY2(flooded.addAccount(QStringLiteral("dona%1").arg(i), "senha", "Dona", "d@x"),
                     qPrintable(flooded.error()));
        }
        QVERIFY2(flooded.start(kEachLoopback + QStringList{"--login-failures", "1000000",
                                                           "--address-failures", "1000000"}),
                 qPrintable(flooded.error()));
        const quint16 port = flooded.port();
        // A first login: the password is checked for real. Each from an address of its own.
        const auto median = [&](int first) {
            std::vector<qint64> ms;
            for (int i = first; i < first + kMeasured; ++i) {
                QElapsedTimer clock;
                clock.start();
                const QByteArray body =
                    login(port, loopback(5, 1 + i), "dona" + QByteArray::number(i), "senha");
                ms.push_back(clock.elapsed());
                if (!body.startsWith("Ok\r\n")) {
                    qWarning("dona%d: %s", i, body.constData());
                    return qint64(-1);
                }
            }
            std::sort(ms.begin(), ms.end());
            return ms[kMeasured / 2];
        };
        const qint64 quiet = median(0);
        QVERIFY(quiet >= 0);

        std::atomic<bool> stop{false};
        Replies flood;
        std::vector<std::thread> flooders;
        for (int t = 0; t < kFloodAddresses * kPerFloodAddress; ++t) {
            flooders.emplace_back([&, t] {
                for (int k = 0; !stop; ++k) {
                    flood.count(login(port, loopback(4, 1 + t % kFloodAddresses),
                                      "nada" + QByteArray::number(t) + "x" + QByteArray::number(k),
                                      "chute"));
                }
            });
        }
        // Every flooding address has had checks of its own by now.
        QTRY_VERIFY_WITH_TIMEOUT(flood.checked >= 2 * kFloodAddresses, 120000);
        const qint64 flooding = median(kMeasured);
        const int floodChecks = flood.checked;
        stop = true;
        for (auto& t : flooders) {
            t.join();
        }
        qInfo("first login: %lld ms alone, %lld ms beside the flood (%d checks)", quiet, flooding,
              floodChecks);
        QVERIFY2(flood.other == 0, flood.firstOther.constData());
        QVERIFY(flooding >= 0);
        QVERIFY2(
            flooding - quiet <= std::max<qint64>(1000, 2 * quiet),
            qPrintable(
                QStringLiteral("%1 ms alone, %2 ms beside the flood").arg(quiet).arg(flooding)));
        QVERIFY(flooded.stop());
    }
};

QTEST_GUILESS_MAIN(TestStandInFlood)
#include "tst_standinflood.moc"
