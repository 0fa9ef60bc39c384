// Eight clients at once against the stand-in, each mirroring its own adventure up and down
// many times: every byte must come back to the client that sent it.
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
#include "core/SharedState.h"
#include "mirror/Mirror.h"
#include "reliability/RoundTripAdventure.h"
#include "service/HttpClient.h"
#include "service/ServiceAddress.h"
#include "support/AdventureFolders.h"
#include "support/FakeFrontEnd.h"
#include "support/StandIn.h"

namespace {
constexpr int kClients = 8;
#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers the point is memory faults, not volume: fewer rounds keep the program
// well inside its time on two cores.
constexpr int kRounds = 20;
#else
constexpr int kRounds = 50;
#endif
constexpr auto kLimit = std::chrono::seconds(120);

struct Client {
    int index = 0;
    QString appDir;  // ends in "/"
    QString failure;
    int rounds = 0;
};

QString nameOf(int index) {
    return QStringLiteral("Carga%1").arg(index);
}

// One client's whole run; any fault is written into `client.failure`.
void runClient(Client& client, const std::atomic<bool>& stop) {
    const QString name = nameOf(client.index);
    const QString copy = name + QStringLiteral("Copia");
    const QString source = client.appDir + name + QLatin1Char('/');
    const QString target = client.appDir + copy + QLatin1Char('/');
    FakeFrontEnd form;
    SharedState state;
    HttpClient http;
    Mirror mirror(form.ports(), state, http);
    form.account[AccountField::Login] = QStringLiteral("carga%1").arg(client.index);
    form.password = QStringLiteral("senha %1 ç").arg(client.index);
    form.prefix = QStringLiteral("cg%1").arg(client.index);
    state.AppDir = client.appDir;
    try {
        for (int round = 0; round < kRounds; ++round) {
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
            form.localName = name;
            form.gaugeSteps = 0;
            mirror.upload();
            if (form.status != QStringLiteral("Upload completo.") ||
                form.gaugeSteps != int(files.size())) {
                client.failure = QStringLiteral("round %1: upload ended with \"%2\", %3 steps")
                                     .arg(round)
                                     .arg(form.status)
                                     .arg(form.gaugeSteps);
                return;
            }

            state.AdvDir = target;
            state.AdvName = copy;
            form.localName = copy;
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
                const QString local = it.key() == name + QStringLiteral(".ini")
                                          ? copy + QStringLiteral(".ini")
                                          : it.key();
                if (readWholeFile(target + local) != it.value()) {
                    client.failure =
                        QStringLiteral("round %1: %2 came back different").arg(round).arg(local);
                    return;
                }
            }
            client.rounds = round + 1;
        }
    } catch (const Failure& failure) {
        client.failure = QStringLiteral("round %1: %2").arg(client.rounds).arg(failure.text());
    }
}
}  // namespace

class TestStandInLoad : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void eightClientsRoundTrip();

  private:
    StandIn server_;
    QTemporaryDir appDir_;
};

void TestStandInLoad::initTestCase() {
    QVERIFY2(server_.start(), qPrintable(server_.error()));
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
        QVERIFY(makeEmptyAdventure(appDir_.path(), nameOf(i) + QStringLiteral("Copia")));
    }
    // Set once, before any client thread reads it.
    setSiteRoot(server_.siteRoot());
}

void TestStandInLoad::cleanupTestCase() {
    setSiteRoot(QString::fromLatin1(kDefaultSiteRoot));
}

void TestStandInLoad::eightClientsRoundTrip() {
    std::vector<Client> clients(kClients);
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable finished;
    int running = kClients;
    std::vector<std::thread> threads;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kClients; ++i) {
        clients[i].index = i;
        clients[i].appDir = appDir_.path() + QLatin1Char('/');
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
        inTime = finished.wait_for(lock, kLimit, [&] { return running == 0; });
    }
    stop = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    qInfo("%d clients x %d round trips in %lld ms", kClients, kRounds,
          static_cast<long long>(clock.elapsed()));
    QVERIFY2(inTime, "the clients took longer than the limit");
    for (const Client& client : clients) {
        QVERIFY2(client.failure.isEmpty(),
                 qPrintable(QStringLiteral("client %1: %2").arg(client.index).arg(client.failure)));
        QCOMPARE(client.rounds, kRounds);
    }
    QVERIFY(server_.running());
}

QTEST_GUILESS_MAIN(TestStandInLoad)
#include "tst_standinload.moc"
