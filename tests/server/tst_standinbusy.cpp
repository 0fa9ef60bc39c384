// Other clients' logins while the stand-in receives, checks and stores one large script: they
// wait for nothing of it (no lock held across the store, no queue shared with it).
#include "RawHttp.h"

#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <thread>

#include "support/StandIn.h"

namespace {
const QByteArray kRoot = "/velmora/zanpo/";
// Large enough that storing it takes a good part of a second here.
constexpr int kScriptBytes = 96 << 20;
// No login may wait this long, whatever the quiet time: a loaded machine stays far below it.
constexpr qint64 kFloorMs = 750;
// Nor many times the quiet time, where that is longer.
constexpr qint64 kFactor = 500;
}  // namespace

class TestStandInBusy : public QObject {
    Q_OBJECT

    StandIn server_;

    qint64 loginMicroseconds(const QByteArray& login, const QByteArray& password) {
        QElapsedTimer timer;
        timer.start();
        const RawReply reply = exchange(
            server_.port(), getRequest(kRoot + "velLog.php?Login=" + login + "&Senha=" + password));
        [&] { QVERIFY2(reply.body.startsWith("Ok\r\n"), reply.body.left(200).constData()); }();
        return timer.nsecsElapsed() / 1000;
    }

  private slots:
    void initTestCase() {
        QVERIFY2(server_.addAccount(QStringLiteral("ana"), QStringLiteral("senha"),
                                    QStringLiteral("Ana"), QStringLiteral("a@x")),
                 qPrintable(server_.error()));
        QVERIFY(server_.addAdventure(QStringLiteral("cast"), QStringLiteral("Castelo"),
                                     QStringLiteral("ana")));
        QVERIFY(server_.addAccount(QStringLiteral("bia"), QStringLiteral("outra"),
                                   QStringLiteral("Bia"), QStringLiteral("b@x")));
        QVERIFY2(server_.start(), qPrintable(server_.error()));
    }

    void cleanupTestCase() { QVERIFY(server_.stop()); }

    void loginsWhileABigScriptIsStored() {
        // The first login pays for the password check; the quiet time is what follows.
        loginMicroseconds("bia", "outra");
        QList<qint64> quiet;
        for (int i = 0; i < 20; ++i) {
            quiet << loginMicroseconds("bia", "outra");
        }
        std::sort(quiet.begin(), quiet.end());
        const qint64 quietMedianUs = quiet.at(quiet.size() / 2);

        std::atomic<bool> stored = false;
        int uploadStatus = 0;
        QByteArray uploadReply;
        std::thread upload([&] {
            const QByteArray request =
                postRequest(kRoot + "velPtScp.php?Login=ana&Senha=senha&Pfx=cast&Scp=grande",
                            textField(QByteArray(kScriptBytes, 's')), kBoundary);
            RawConnection connection(server_.port());
            connection.send(request);
            const RawReply reply = connection.read(120000);
            uploadStatus = reply.status;
            uploadReply = reply.body.left(100);
            stored = true;
        });
        QList<qint64> busy;
        QElapsedTimer elapsed;
        elapsed.start();
        while (!stored && busy.size() < 20000 && elapsed.elapsed() < 180000) {
            busy << loginMicroseconds("bia", "outra");
        }
        upload.join();
        QCOMPARE(uploadStatus, 200);
        QVERIFY2(uploadReply.startsWith("Ok"), uploadReply.constData());
        QVERIFY2(busy.size() >= 3, "the upload ended before any login could run beside it");
        const qint64 worstUs = *std::max_element(busy.begin(), busy.end());
        const qint64 boundUs = std::max(kFloorMs * 1000, quietMedianUs * kFactor);
        qInfo("%lld logins beside the upload, the slowest %lld us; quiet median %lld us",
              qlonglong(busy.size()), qlonglong(worstUs), qlonglong(quietMedianUs));
        QVERIFY2(worstUs < boundUs, qPrintable(QStringLiteral("worst %1 us of %2 logins, quiet "
                                                              "median %3 us")
                                                   .arg(worstUs)
                                                   .arg(busy.size())
                                                   .arg(quietMedianUs)));
    }
};

QTEST_GUILESS_MAIN(TestStandInBusy)
#include "tst_standinbusy.moc"
