// Eight clients at once against the stand-in, each mirroring its own adventure up and down
// many times: every byte must come back to the client that sent it. Once alone, once while
// 200 stalled connections and a password-guessing loop run against the same stand-in.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/Failure.h"
#include "core/Files.h"
#include "net/HttpClient.h"
#include "reliability/RoundTripAdventure.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "support/AdventureFolders.h"
#include "support/RecordingFrontEnd.h"
#include "support/ScopedProcessSettings.h"
#include "support/StandIn.h"

namespace {
// Each client has its own thread, account, server prefix and pair of folders, so bytes that turn
// up with another client show as a difference.
constexpr int kClients = 8;
#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers the point is memory faults, not volume: fewer rounds keep the program
// well inside its time on two cores.
constexpr int kRounds = 20;
#else
constexpr int kRounds = 50;
#endif
// One bound for all the clients together, not for each.
constexpr auto kLimit = std::chrono::seconds(120);
constexpr int kStalled = 200;
// 200 connections over 8 addresses make 25 for each.
constexpr int kStallAddresses = 8;  // 127.0.0.2 to .9: within the service's cap per address
// Apart from the stalled addresses, so that the guesses are counted on an address of their own.
constexpr int kGuessAddress = 10;
constexpr int kAddressAllowance = 20;  // the service's default allowance per address

// Only the client's own thread writes failure and rounds while it runs; the test reads them after
// the join, so they need no lock.
struct Client {
    int index = 0;
    QString appDir;  // ends in "/"
    QString failure;
    // Rounds whose files all came back equal.
    int rounds = 0;
};

QString nameOf(int index) {
    return QStringLiteral("Carga%1").arg(index);
}

// One client's whole run; any fault is written into `client.failure`.
void runClient(Client& client, const std::atomic<bool>& stop) {
    const QString name = nameOf(client.index);
    // The download goes into a second folder, so a file is never compared with the very one that
    // was uploaded.
    const QString copy = name + QStringLiteral("Copia");
    const QString source = client.appDir + name + QLatin1Char('/');
    const QString target = client.appDir + copy + QLatin1Char('/');
    RecordingFrontEnd form;
    Session mirror(form, form);
    SessionState& state = mirror.state();
    state.account[AccountField::Login] = QStringLiteral("carga%1").arg(client.index);
    // Login, password and prefix are built by the same patterns as in initTestCase and must change
    // together with them.
    form.inputs[Input::Password] = QStringLiteral("senha %1 ç").arg(client.index);
    state.serverPrefix = QStringLiteral("cg%1").arg(client.index);
    state.AppDir = client.appDir;
    try {
        for (int round = 0; round < kRounds; ++round) {
            // Looked at only between rounds: a round under way runs to its end, so a client may
            // stop some time after the flag is set.
            if (stop) {
                client.failure = QStringLiteral("stopped after %1 rounds: over time").arg(round);
                return;
            }
            const auto files = RoundTripAdventure::contents(name, client.index, round);
            if (!RoundTripAdventure::write(source, files)) {
                client.failure = QStringLiteral("can't write the local adventure");
                return;
            }
            state.AdvDir = source;
            state.AdvName = name;
            state.localName = name;
            // Set back before each transfer, so that the count checked afterwards is of this
            // transfer alone.
            form.gaugeSteps = 0;
            mirror.upload();
            // The status alone is not enough: a download that skips a broken picture still ends as
            // complete, but with fewer gauge steps than files.
            if (form.status != QStringLiteral("Upload completo.") ||
                form.gaugeSteps != int(files.size())) {
                client.failure = QStringLiteral("round %1: upload ended with \"%2\", %3 steps")
                                     .arg(round)
                                     .arg(form.status)
                                     .arg(form.gaugeSteps);
                return;
            }

            // Only the local side changes. The server prefix stays, so this fetches what the same
            // round has just sent up.
            state.AdvDir = target;
            state.AdvName = copy;
            state.localName = copy;
            form.gaugeSteps = 0;
            mirror.download();
            if (form.status != QStringLiteral("Download completo.") ||
                form.gaugeSteps != int(files.size())) {
                client.failure = QStringLiteral("round %1: download ended with \"%2\", %3 steps")
                                     .arg(round)
                                     .arg(form.status)
                                     .arg(form.gaugeSteps);
                return;
            }
            for (auto it = files.begin(); it != files.end(); ++it) {
                // The definitions file carries the adventure's name: Carga3.ini goes up and comes
                // back as Carga3Copia.ini. The other files keep their names.
                const QString local = it.key() == name + QStringLiteral(".ini")
                                          ? copy + QStringLiteral(".ini")
                                          : it.key();
                if (readWholeFile(target + local) != it.value()) {
                    client.failure =
                        QStringLiteral("round %1: %2 came back different").arg(round).arg(local);
                    return;
                }
            }
            // Counted only after every file matched, so a round left early is not included.
            client.rounds = round + 1;
        }
    } catch (const Failure& failure) {
        // An exception leaving the thread's function would end the whole program. The count of
        // finished rounds is also the number of the broken one: after rounds 0 to 2, a failure
        // reads "round 3".
        client.failure = QStringLiteral("round %1: %2").arg(client.rounds).arg(failure.text());
    }
}

// A connection from 127.0.0.`last` to the port, blocking, with a receive time-out; -1 when
// it failed.
int connectFrom(int last, quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl((127u << 24) | unsigned(last));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    // Ten seconds: a reply that never comes can't hold the reading thread, and the join that waits
    // for it, for ever.
    const timeval wait{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    // Binding before connecting is what sets the source address the service sees.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Keeps kStalled connections open, each with half a request head; whenever the service closes
// one (its head deadline), another takes its place.
void stall(quint16 port, const std::atomic<bool>& stop, int& opened) {
    // Ends inside the request line with no blank line after it, so the service keeps waiting for
    // the rest of the head.
    const QByteArray half = "GET /velmora/zanpo/velLog.php?Login=";
    std::vector<pollfd> fds;
    const auto open = [&](int i) {
        const int fd = connectFrom(2 + i % kStallAddresses, port);
        if (fd >= 0) {
            ::send(fd, half.constData(), size_t(half.size()), MSG_NOSIGNAL);
            // Counts replacements as well as first connections, but not failed attempts.
            ++opened;
        }
        return fd;
    };
    for (int i = 0; i < kStalled; ++i) {
        // A failed connection is kept as -1. poll skips negative descriptors and leaves their
        // revents at 0, which is why the loop below tests the descriptor too.
        fds.push_back({open(i), POLLIN, 0});
    }
    while (!stop) {
        // The 100 ms limit lets the loop notice stop even when no connection changes.
        if (::poll(fds.data(), fds.size(), 100) < 0) {
            break;
        }
        for (std::size_t i = 0; i < fds.size() && !stop; ++i) {
            // Any event counts as the end of this connection, since a request never completed has
            // no reply worth reading. Slots that failed to open are tried again here.
            if (fds[i].fd < 0 || fds[i].revents != 0) {
                if (fds[i].fd >= 0) {
                    ::close(fds[i].fd);
                }
                fds[i] = {open(int(i)), POLLIN, 0};
            }
        }
    }
    for (const pollfd& p : fds) {
        if (p.fd >= 0) {
            ::close(p.fd);
        }
    }
}

// Wrong passwords for logins that don't exist, one after the other from one address; counts
// the replies that checked a password and those refused. (Guesses at a client's own login
// would shut that client out for the window, as the service means them to.)
void guess(quint16 port, const std::atomic<bool>& stop, int& checked, int& refused) {
    // The number goes into both login and password, so no login is guessed twice and only a limit
    // per address can stop the loop.
    for (int i = 0; !stop; ++i) {
        const int fd = connectFrom(kGuessAddress, port);
        if (fd < 0) {
            continue;
        }
        const QByteArray login = "alguem" + QByteArray::number(i);
        // HTTP/1.0 without keep-alive: the service closes after its reply, and that close ends the
        // reading loop below.
        const QByteArray request = "GET /velmora/zanpo/velLog.php?Login=" + login + "&Senha=chute" +
                                   QByteArray::number(i) + " HTTP/1.0\r\nHost: x\r\n\r\n";
        ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
        QByteArray reply;
        char piece[4096];
        ssize_t n;
        // Ends on 0 when the service closes, or on -1 at the time-out or an error; whatever came
        // before that is still judged.
        while ((n = ::recv(fd, piece, sizeof piece, 0)) > 0) {
            reply.append(piece, n);
        }
        ::close(fd);
        // Fifty guesses a second: four times what was measured against the service.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The blank line in front ties the words to the start of the body, so a header can't
        // match. Any other reply, or none, goes into neither count.
        if (reply.contains("\r\n\r\nLogin ou senha")) {
            ++checked;
        } else if (reply.contains("\r\n\r\nMuitas tentativas")) {
            ++refused;
        }
    }
}
}  // namespace

class TestStandInLoad : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void eightClientsRoundTrip_data();
    void eightClientsRoundTrip();

  private:
    // One service for both data rows: the second starts on the adventures and accounts the first
    // left there.
    StandIn server_;
    QTemporaryDir appDir_;
    ScopedProcessSettings settings_;
};

void TestStandInLoad::initTestCase() {
    // The test relies on 127.0.0.x addresses being counted apart: otherwise the guesses would use
    // up the allowance of the clients, which share the machine.
    QVERIFY2(server_.start({"--loopback-clients", "each"}), qPrintable(server_.error()));
    for (int i = 0; i < kClients; ++i) {
        QVERIFY2(server_.addAccount(QStringLiteral("carga%1").arg(i),
                                    QStringLiteral("senha %1 ç").arg(i),
                                    QStringLiteral("Cliente %1").arg(i),
                                    QStringLiteral("c%1@example.test").arg(i)),
                 qPrintable(server_.error()));
        QVERIFY2(server_.addAdventure(QStringLiteral("cg%1").arg(i), nameOf(i),
                                      QStringLiteral("carga%1").arg(i)),
                 qPrintable(server_.error()));
        QVERIFY(QDir(appDir_.path()).mkpath(nameOf(i)));
        QVERIFY(QDir(appDir_.path()).mkpath(nameOf(i) + QStringLiteral("Copia")));
        // Only the copy gets an empty adventure to download into; the source folder is filled by
        // the client in each round.
        QVERIFY(makeEmptyAdventure(appDir_.path(), nameOf(i) + QStringLiteral("Copia")));
    }
    // Set once, before any client thread reads it.
    settings_.setSiteRoot(server_.siteRoot());
}

void TestStandInLoad::eightClientsRoundTrip_data() {
    QTest::addColumn<bool>("attacked");
    QTest::newRow("alone") << false;
    QTest::newRow("beside 200 stalled connections and a guessing loop") << true;
}

void TestStandInLoad::eightClientsRoundTrip() {
    QFETCH(bool, attacked);
    std::atomic<bool> stopAttack{false};
    // Plain integers are enough: one thread writes each, and the test reads them only after
    // joining it.
    int opened = 0;
    int checked = 0;
    int refused = 0;
    std::vector<std::thread> attackers;
    if (attacked) {
        const quint16 port = server_.port();
        attackers.emplace_back([&, port] { stall(port, stopAttack, opened); });
        attackers.emplace_back([&, port] { guess(port, stopAttack, checked, refused); });
    }
    // A failed QVERIFY returns from the test at once, and destroying a thread not yet joined ends
    // the program. This stops and joins them on every way out. It is declared after the vector it
    // refers to, so it is destroyed first.
    const struct StopAttack {
        std::atomic<bool>& stop;
        std::vector<std::thread>& threads;
        ~StopAttack() {
            stop = true;
            for (std::thread& thread : threads) {
                thread.join();
            }
        }
    } stopAtEnd{stopAttack, attackers};

    // Sized before any thread starts: the threads hold references to the elements, which a growing
    // vector would move.
    std::vector<Client> clients(kClients);
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable finished;
    // Guarded by the mutex; the last client to finish brings it to 0 and ends the wait below.
    int running = kClients;
    std::vector<std::thread> threads;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kClients; ++i) {
        clients[i].index = i;
        clients[i].appDir = appDir_.path() + QLatin1Char('/');
        // The index is captured by value because the loop goes on changing it while the thread
        // runs.
        threads.emplace_back([&, i] {
            runClient(clients[i], stop);
            std::lock_guard lock(mutex);
            --running;
            finished.notify_all();
        });
    }
    bool inTime = false;
    {
        std::unique_lock lock(mutex);
        // False when some client is still running after the limit.
        inTime = finished.wait_for(lock, kLimit, [&] { return running == 0; });
    }
    // Changes nothing when all are done; otherwise it ends the late clients after their current
    // round. The joins come before any check that could return with threads still running.
    stop = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    qInfo("%d clients x %d round trips in %lld ms", kClients, kRounds,
          static_cast<long long>(clock.elapsed()));
    // Checked before the clients' own failures: being stopped for time is a result of this, not a
    // cause.
    QVERIFY2(inTime, "the clients took longer than the limit");
    for (const Client& client : clients) {
        QVERIFY2(client.failure.isEmpty(),
                 qPrintable(QStringLiteral("client %1: %2").arg(client.index).arg(client.failure)));
        QCOMPARE(client.rounds, kRounds);
    }
    QVERIFY(server_.running());
    if (attacked) {
        // Stopped and joined here, not left to the guard, because the counts may be read only once
        // their threads have ended.
        stopAttack = true;
        for (std::thread& thread : attackers) {
            thread.join();
        }
        // Leaves the guard nothing to join a second time.
        attackers.clear();
        qInfo("%d stalled connections opened; %d guesses checked, %d refused unchecked", opened,
              checked, refused);
        QVERIFY(opened >= kStalled);
        // The window outlasts the test: no more checks than the allowance of one address.
        QVERIFY(checked <= kAddressAllowance);
        // Shows that the guessing went on past the allowance; without it, the check above would
        // also pass if no guess had got through.
        QVERIFY(refused > 0);
    }
}

QTEST_GUILESS_MAIN(TestStandInLoad)
#include "tst_standinload.moc"
