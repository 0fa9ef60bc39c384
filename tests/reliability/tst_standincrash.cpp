// The stand-in killed in the middle of an upload and started again on the same data: all it
// had acknowledged with "Ok" is still there and whole, and it serves on.
#include <QDir>
#include <QFile>
#include <QtTest>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/Failure.h"
#include "core/TextLines.h"
#include "net/HttpClient.h"
#include "net/ServiceAddress.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "support/AdventureFolders.h"
#include "support/RecordingFrontEnd.h"
#include "support/ScopedProcessSettings.h"
#include "support/StandIn.h"

namespace {
constexpr int kScripts = 200;
constexpr int kKillAfter = 15;
const QString kLogin = QStringLiteral("ana");
const QString kPassword = QStringLiteral("s3gredo");
const QString kPrefix = QStringLiteral("crash");

QString scriptName(int i) {
    return QStringLiteral("cena%1").arg(i, 3, 10, QLatin1Char('0'));
}

// Large enough that a request is on the wire most of the time.
QByteArray scriptText(int i) {
    QByteArray text;
    for (int line = 0; line < 400; ++line) {
        text += "cena " + QByteArray::number(i) + " linha " + QByteArray::number(line) +
                " diz algo comprido o bastante\r\n";
    }
    return text;
}

QByteArray fetch(HttpClient& http, const char* script, QueryKeys extra = {}) {
    QString address = scriptAddress(QString::fromLatin1(script),
                                    {{"Login", kLogin}, {"Senha", kPassword}, {"Pfx", kPrefix}});
    for (const auto& [key, value] : extra) {
        address += QLatin1Char('&') + QLatin1String(key) + QLatin1Char('=') + value;
    }
    return http.get(address);
}
}  // namespace

class TestStandInCrash : public QObject {
    Q_OBJECT
  private slots:
    void killedMidUpload();
};

void TestStandInCrash::killedMidUpload() {
    StandIn server;
    QTemporaryDir appDir;
    ScopedProcessSettings settings;
    QVERIFY2(server.start(), qPrintable(server.error()));
    QVERIFY2(server.addAccount(kLogin, kPassword, "Ana", "ana@example.test"),
             qPrintable(server.error()));
    QVERIFY2(server.addAdventure(kPrefix, "Queda", kLogin), qPrintable(server.error()));
    QVERIFY(makeEmptyAdventure(appDir.path(), "Queda"));
    const QString advDir = appDir.path() + "/Queda/";
    for (int i = 0; i < kScripts; ++i) {
        QFile file(advDir + scriptName(i) + ".scp");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(scriptText(i));
    }
    settings.setSiteRoot(server.siteRoot());

    RecordingFrontEnd form;
    Session session(form, form);
    SessionState& state = session.state();
    state.AppDir = appDir.path() + '/';
    state.AdvDir = advDir;
    state.AdvName = "Queda";
    state.account[AccountField::Login] = kLogin;
    form.inputs[Input::Password] = kPassword;
    state.serverPrefix = kPrefix;
    state.localName = "Queda";

    std::mutex mutex;
    std::condition_variable changed;
    QStringList acknowledged;  // scripts the service answered "Ok", in order
    bool uploadEnded = false;
    QString failure;
    // The upload lets events through after each accepted script: that is its "Ok".
    form.onProcessEvents = [&] {
        std::lock_guard lock(mutex);
        if (acknowledged.size() < state.lsFiles.size() &&
            state.lsFiles.first().endsWith(QStringLiteral(".scp"))) {
            acknowledged << state.lsFiles.at(acknowledged.size());
        }
        changed.notify_all();
    };
    std::thread uploader([&] {
        QString text;
        try {
            session.upload();
        } catch (const Failure& e) {
            text = e.text();
        }
        std::lock_guard lock(mutex);
        failure = text;
        uploadEnded = true;
        changed.notify_all();
    });
    bool reached = false;
    {
        std::unique_lock lock(mutex);
        reached = changed.wait_for(lock, std::chrono::seconds(60), [&] {
            return acknowledged.size() >= kKillAfter || uploadEnded;
        });
    }
    server.kill();
    // Ends at once: the service's sockets close with it.
    uploader.join();
    QVERIFY(uploadEnded);
    QVERIFY(reached);
    QVERIFY2(acknowledged.size() < kScripts, "the upload ended before the kill");
    QVERIFY2(!failure.isEmpty(), "a killed service must end the upload with a failure");
    QVERIFY(acknowledged.size() >= kKillAfter);

    // Started again on the same data.
    QVERIFY2(server.start(), qPrintable(server.error()));
    settings.setSiteRoot(server.siteRoot());
    HttpClient http;
    const QStringList listed = splitLines(replyText(fetch(http, "velLsScp.php")));
    QVERIFY(!listed.isEmpty());
    qInfo("killed after %lld acknowledged scripts; %lld stored", qlonglong(acknowledged.size()),
          qlonglong(listed.size() - 1));
    QCOMPARE(listed.first(), QStringLiteral("Ok"));
    for (const QString& file : acknowledged) {
        const QString name = file.left(file.indexOf('.'));
        QVERIFY2(listed.contains(name), qPrintable(name + " was acknowledged but is gone"));
    }
    // Whatever it holds, acknowledged or caught in flight, is whole.
    for (const QString& name : listed.mid(1)) {
        const int i = name.mid(4).toInt();
        const QByteArray reply = fetch(http, "velGtScp.php", {{"Scp", name}});
        QVERIFY2(reply == "Ok\r\n" + scriptText(i), qPrintable(name + " came back damaged"));
    }

    // And it serves on: the whole upload goes through now.
    // A new session, as a new run of the program, on the state the first one left.
    form.onProcessEvents = nullptr;
    Session again(form, form);
    again.state() = state;
    again.upload();
    QCOMPARE(form.status, QStringLiteral("Upload completo."));
    QCOMPARE(splitLines(replyText(fetch(http, "velLsScp.php"))).size(), kScripts + 1);
}

QTEST_GUILESS_MAIN(TestStandInCrash)
#include "tst_standincrash.moc"
