// The stand-in service's limits on what accounts keep: bytes and files per account, and the
// free space it leaves on its disk.
#include "RawHttp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "support/StandIn.h"

namespace {
const QByteArray kRoot = "/velmora/zanpo/";
constexpr int kAccountBytes = 3000;
constexpr int kAccountFiles = 4;

bool addOwner(StandIn& server, const QString& login, const QString& prefix) {
    return server.addAccount(login, QStringLiteral("senha"), QStringLiteral("X"),
                             QStringLiteral("x@x")) &&
           server.addAdventure(prefix, QStringLiteral("Castelo"), login);
}

QByteArray keys(const QByteArray& login, const QByteArray& prefix) {
    return "?Login=" + login + "&Senha=senha&Pfx=" + prefix;
}

QByteArray putMedia(const QByteArray& login, const QByteArray& prefix, const QByteArray& name,
                    int size) {
    return postRequest(kRoot + "velPtImg.php" + keys(login, prefix) + "&Arq=" + name,
                       fileField(name, QByteArray(size, 'm')), kBoundary);
}

// An upload's head and the first KiB of its body: the rest is held back.
QByteArray heldUpload(const QByteArray& name, int size) {
    return putMedia("ana", "cast", name, size).left(1024 * 2);
}

// Two uploads held before their end: exactly one is refused from its head with `text` while
// the other goes on. Which one depends on whose password check ends first. Returns the
// index of the one still on its way, or -1.
int oneRefused(std::unique_ptr<RawConnection> (&uploads)[2], const QByteArray& text) {
    QElapsedTimer clock;
    clock.start();
    int refused = -1;
    while (refused < 0 && clock.elapsed() < 60000) {
        for (int i = 0; i < 2 && refused < 0; ++i) {
            const RawReply reply = uploads[i]->read(100);
            if (reply.status != 0) {
                if (reply.status != 200 || !reply.body.startsWith(text)) {
                    qWarning("upload %d: %d %s", i, reply.status, reply.body.constData());
                    return -1;
                }
                refused = i;
            }
        }
    }
    if (refused < 0) {
        qWarning("neither upload was refused");
        return -1;
    }
    // The other one is still waited for.
    const int other = 1 - refused;
    if (uploads[other]->read(2000).status != 0) {
        qWarning("both uploads were answered");
        return -1;
    }
    return other;
}

QByteArray putScript(const QByteArray& login, const QByteArray& prefix, const QByteArray& name,
                     int size) {
    return postRequest(kRoot + "velPtScp.php" + keys(login, prefix) + "&Scp=" + name,
                       textField(QByteArray(size, 's')), kBoundary);
}
}  // namespace

class TestStandInQuota : public QObject {
    Q_OBJECT

    StandIn server_;

  private slots:
    void initTestCase() {
        QVERIFY2(addOwner(server_, "ana", "cast"), qPrintable(server_.error()));
        QVERIFY2(addOwner(server_, "bia", "bcast"), qPrintable(server_.error()));
        QVERIFY2(server_.start({"--account-bytes", QString::number(kAccountBytes),
                                "--account-files", QString::number(kAccountFiles)}),
                 qPrintable(server_.error()));
    }

    void cleanupTestCase() { QVERIFY(server_.stop()); }

    // In order, on one account; "media" and "script" stand for an upload of NAME with SIZE
    // bytes, then the reply's first words. Replacing keeps the file count and frees the
    // bytes of the old version.
    void accountQuota() {
        const QByteArray bytesFull = "Esta conta j\xe1 usa todo o espa\xe7o";
        const QByteArray filesFull = "Esta conta j\xe1 tem o n\xfamero m\xe1ximo de arquivos";
        struct Step {
            const char* kind;
            QByteArray login;
            QByteArray name;
            int size;
            QByteArray reply;
        };
        const QList<Step> steps = {
            {"media", "ana", "a.png", 1000, "Arquivo recebido"},
            {"media", "ana", "b.png", 1000, "Arquivo recebido"},
            {"media", "ana", "c.png", 1500, bytesFull},
            {"media", "ana", "a.png", 500, "Arquivo recebido"},
            {"script", "ana", "s1", 10, "Ok"},
            {"script", "ana", "s2", 10, "Ok"},
            {"script", "ana", "s3", 10, filesFull},
            {"script", "ana", "s1", 900, "Ok"},
            {"media", "ana", "c.png", 200, filesFull},
            {"script", "ana", "s2", 700, bytesFull},
            // Another account has its own allowance.
            {"media", "bia", "c.png", 1500, "Arquivo recebido"},
        };
        for (const Step& step : steps) {
            const QByteArray prefix = step.login == "ana" ? "cast" : "bcast";
            const bool media = QByteArray(step.kind) == "media";
            const RawReply reply = exchange(
                server_.port(), media ? putMedia(step.login, prefix, step.name, step.size)
                                      : putScript(step.login, prefix, step.name, step.size));
            const QByteArray what = step.login + " " + step.kind + " " + step.name + " " +
                                    QByteArray::number(step.size) + ": " + reply.body;
            QCOMPARE(reply.status, 200);
            QVERIFY2(reply.body.startsWith(step.reply), what.constData());
        }
        // What was refused was not stored; what was replaced holds its new bytes.
        QCOMPARE(exchange(server_.port(), getRequest(kRoot + "cast-c.png")).status, 404);
        QCOMPARE(exchange(server_.port(), getRequest(kRoot + "cast-a.png")).body,
                 QByteArray(500, 'm'));
        QCOMPARE(exchange(server_.port(), getRequest(kRoot + "bcast-c.png")).body,
                 QByteArray(1500, 'm'));
        const RawReply s2 = exchange(
            server_.port(), getRequest(kRoot + "velGtScp.php" + keys("ana", "cast") + "&Scp=s2"));
        QCOMPARE(s2.body, "Ok\r\n" + QByteArray(10, 's'));
        const RawReply list =
            exchange(server_.port(), getRequest(kRoot + "velLsScp.php" + keys("ana", "cast")));
        QCOMPARE(list.body, QByteArray("Ok\r\ns1\r\ns2\r\n"));
    }

    // Bodies on their way hold the room they declared in their account's quota until they
    // end: two at once may not together pass what the account may still keep.
    void bodiesOnTheirWayHoldTheQuota() {
        constexpr int kMiB = 1024 * 1024;
        StandIn standIn;
        QVERIFY2(addOwner(standIn, "ana", "cast"), qPrintable(standIn.error()));
        QVERIFY2(standIn.start({"--account-bytes", QString::number(3 * kMiB)}),
                 qPrintable(standIn.error()));
        std::unique_ptr<RawConnection> uploads[2];
        for (int i = 0; i < 2; ++i) {
            uploads[i] = std::make_unique<RawConnection>(standIn.port());
            uploads[i]->send(heldUpload("q" + QByteArray::number(i) + ".png", 2 * kMiB));
        }
        const int going = oneRefused(uploads, "Esta conta j\xe1 usa todo o espa\xe7o");
        QVERIFY(going >= 0);
        const QByteArray name = "q" + QByteArray::number(going) + ".png";
        uploads[going]->send(putMedia("ana", "cast", name, 2 * kMiB).mid(1024 * 2));
        const RawReply stored = uploads[going]->read(60000);
        QVERIFY2(stored.body.startsWith("Arquivo recebido"), stored.body.constData());
        // Its hold ended with its request: what is left of the quota is free again.
        const RawReply more = exchange(standIn.port(), putMedia("ana", "cast", "r.png", kMiB / 2));
        QVERIFY2(more.body.startsWith("Arquivo recebido"), more.body.constData());
        QVERIFY(standIn.stop());
    }

    // The same for the free-space floor, on a disk of known free space (memory, in
    // /dev/shm): the floor leaves 40 MiB, two uploads declare 24 MiB each.
    void bodiesOnTheirWayHoldTheFloor() {
        constexpr qint64 kMiB = 1024 * 1024;
        if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
            QSKIP("no /dev/shm");
        }
        QTemporaryDir data(QStringLiteral("/dev/shm/trevanda-floor-XXXXXX"));
        QVERIFY(data.isValid());
        StandIn standIn;
        const QStringList here = {"--data", data.path()};
        QCOMPARE(standIn.admin(
                     QStringList{"--add-account", "ana", "--name", "X", "--email", "x@x"} + here,
                     QStringLiteral("senha")),
                 0);
        QCOMPARE(standIn.admin(QStringList{"--add-adventure", "cast", "--adventure-name", "C",
                                           "--owner", "ana"} +
                               here),
                 0);
        const qint64 free = QStorageInfo(data.path()).bytesAvailable();
        QVERIFY(free > 100 * kMiB);
        QVERIFY2(standIn.start(here + QStringList{"--min-free", QString::number(free - 40 * kMiB)}),
                 qPrintable(standIn.error()));
        std::unique_ptr<RawConnection> uploads[2];
        for (int i = 0; i < 2; ++i) {
            uploads[i] = std::make_unique<RawConnection>(standIn.port());
            uploads[i]->send(heldUpload("f" + QByteArray::number(i) + ".png", int(24 * kMiB)));
        }
        QVERIFY(oneRefused(uploads, "Servi\xe7o sem espa\xe7o em disco") >= 0);
        uploads[0].reset();
        uploads[1].reset();
        QTRY_COMPARE_WITH_TIMEOUT(QDir(data.path() + "/tmp").entryList(QDir::Files), QStringList(),
                                  30000);
        QVERIFY(standIn.stop());
    }

    // Under the floor, an upload is refused from its head, before its body is read or kept.
    void freeSpaceFloor_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("fetch");
        QTest::addColumn<QByteArray>("missing");  // the reply to the fetch: nothing stored
        const QByteArray noPage = "P\xe1gina n\xe3o encontrada!";
        const QByteArray gib =
            "\r\nContent-Length: 1073741824\r\nContent-Type: "
            "multipart/form-data; boundary=B\r\n\r\n";
        QTest::newRow("media file, 1 GiB declared")
            << "POST " + kRoot + "velPtImg.php" + keys("ana", "cast") + "&Arq=g.png HTTP/1.1" + gib
            << kRoot + "cast-g.png" << noPage;
        QTest::newRow("small media file")
            << putMedia("ana", "cast", "p.png", 100) << kRoot + "cast-p.png" << noPage;
        QTest::newRow("script") << putScript("ana", "cast", "t1", 100)
                                << kRoot + "velGtScp.php" + keys("ana", "cast") + "&Scp=t1"
                                << QByteArray("Script n\xe3o encontrado!");
    }
    void freeSpaceFloor() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, fetch);
        QFETCH(QByteArray, missing);
        StandIn full;
        QVERIFY2(addOwner(full, "ana", "cast"), qPrintable(full.error()));
        // A floor of 1 TiB: more than any test machine has free.
        QVERIFY2(full.start({"--min-free", QString::number(qulonglong(1) << 40)}),
                 qPrintable(full.error()));
        RawConnection connection(full.port());
        connection.send(request);
        const RawReply reply = connection.read();
        QCOMPARE(reply.status, 200);
        QVERIFY2(reply.body.startsWith("Servi\xe7o sem espa\xe7o em disco"),
                 reply.body.constData());
        QCOMPARE(exchange(full.port(), getRequest(fetch)).body, missing);
        QCOMPARE(QDir(full.dataDir() + "/tmp").entryList(QDir::Files), QStringList());
        QCOMPARE(QDir(full.dataDir() + "/media").entryList(QDir::Files), QStringList());
        // Reading goes on.
        QVERIFY(exchange(full.port(), getRequest(kRoot + "velLog.php?Login=ana&Senha=senha"))
                    .body.startsWith("Ok\r\n"));
        QVERIFY(full.stop());
    }
};

QTEST_GUILESS_MAIN(TestStandInQuota)
#include "tst_standinquota.moc"
