// The upload with files carried in parallel: a refusal stops its stage at once, a failure or a
// stop request ends the transfer once the files already out have ended, and the front end
// hears of everything on the operation's own thread.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>

#include "core/Failure.h"
#include "net/ServiceAddress.h"
#include "session/Session.h"
#include "support/AdventureFolders.h"
#include "support/RecordingFrontEnd.h"
#include "support/RequestBytes.h"
#include "support/ScriptedServer.h"

using Reply = ScriptedServer::Reply;

namespace {

const QByteArray kRoot = "/velmora/zanpo/";

QByteArray script(const QByteArray& request) {
    const QByteArray target = requestTarget(request);
    return target.mid(kRoot.size(), target.indexOf('?') - kRoot.size());
}

QByteArray scriptName(const QByteArray& request) {
    const QByteArray target = requestTarget(request);
    return target.mid(target.indexOf("&Scp=") + 5);
}

// Remembers what it heard, and on which thread.
class Recorder : public RecordingFrontEnd {
  public:
    void fileStarted(const FileEvent& file) override {
        check();
        RecordingFrontEnd::fileStarted(file);
    }
    void fileFinished(const FileEvent& file) override {
        check();
        (file.accepted ? accepted_ : refused) << file.file;
        RecordingFrontEnd::fileFinished(file);
    }

    QStringList accepted_;
    QStringList refused;
    int elsewhere = 0;  // calls from another thread than the one that made it

  private:
    void check() {
        if (std::this_thread::get_id() != owner_) {
            ++elsewhere;
        }
    }
    std::thread::id owner_ = std::this_thread::get_id();
};

}  // namespace

class TestParallelFiles : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void refusalStopsItsStageAtOnce();
    void failureEndsTheUploadOnceFilesOutHaveEnded();
    void stopEndsTheUploadOnceFilesOutHaveEnded_data();
    void stopEndsTheUploadOnceFilesOutHaveEnded();

  private:
    void put(const QString& name, const QByteArray& bytes) const;
    QList<QByteArray> scriptsOf(const char* name) const;

    std::unique_ptr<QTemporaryDir> appDir_;
    std::unique_ptr<ScriptedServer> server_;
    std::function<Reply(const QByteArray&)> answer_;
    Recorder recorder_;
    Recorder& form_ = recorder_;
    std::unique_ptr<Session> session_;
};

void TestParallelFiles::init() {
    answer_ = {};
    server_ = std::make_unique<ScriptedServer>();
    server_->setRoute([this](const QByteArray& request) {
        const Reply special = answer_ ? answer_(request) : Reply();
        return special.bytes.isEmpty() ? Reply::ok("Ok") : special;
    });
    setSiteRoot(server_->root());
    appDir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(makeEmptyAdventure(appDir_->path(), QStringLiteral("Jogo")));
    session_.reset();
    recorder_ = Recorder();
    session_ = std::make_unique<Session>(recorder_, recorder_);
    SessionState& state = session_->state();
    state.localName = QStringLiteral("Jogo");
    state.serverPrefix = QStringLiteral("cast");
    state.account[AccountField::Login] = QStringLiteral("ana");
    form_.inputs[Input::Password] = QStringLiteral("pw");
    state.AppDir = appDir_->path() + QLatin1Char('/');
    state.AdvName = QStringLiteral("Jogo");
    state.AdvDir = state.AppDir + QStringLiteral("Jogo/");
    session_->setJobs(2);
    for (const char* name : {"a.scp", "b.scp", "c.scp", "d.scp", "e.scp", "f.scp"}) {
        put(QLatin1String(name), "texto\n");
    }
    put(QStringLiteral("o.obj"), "objeto");
    put(QStringLiteral("p.png"), "imagem");
}

void TestParallelFiles::cleanup() {
    session_.reset();
    server_.reset();
    appDir_.reset();
    setSiteRoot(QString::fromLatin1(kDefaultSiteRoot));
}

void TestParallelFiles::put(const QString& name, const QByteArray& bytes) const {
    QFile file(session_->state().AdvDir + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QList<QByteArray> TestParallelFiles::scriptsOf(const char* name) const {
    QList<QByteArray> found;
    for (const auto& request : server_->requests()) {
        if (script(request.bytes) == name) {
            found << (qstrcmp(name, "velPtScp.php") == 0 ? scriptName(request.bytes)
                                                         : requestTarget(request.bytes));
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Two at a time: the first script to arrive is refused while a second is out, and that second
// one is answered only once the front end has heard of the refusal. No later script may start
// then, while the later stages still run.
void TestParallelFiles::refusalStopsItsStageAtOnce() {
    QByteArray first;  // server thread only
    server_->setGate([&first](const QByteArray& request) {
        if (script(request) != "velPtScp.php") {
            return 1;
        }
        if (first.isEmpty()) {
            first = scriptName(request);
            return 2;
        }
        return 0;
    });
    answer_ = [&first](const QByteArray& request) {
        return scriptName(request) == first ? Reply::ok("Script recusado") : Reply();
    };
    recorder_.onFinished = [this](const FileEvent& file) {
        if (!file.accepted) {
            server_->openGate();
        }
    };
    session_->upload();
    session_->setJobs(1);  // the workers are joined
    const QList<QByteArray> scripts = scriptsOf("velPtScp.php");
    QCOMPARE(scripts.size(), 2);
    QCOMPARE(recorder_.refused, QStringList{QString::fromLatin1(first) + ".scp"});
    QCOMPARE(recorder_.accepted_.size(), 4);
    QCOMPARE(recorder_.accepted_.mid(1), (QStringList{"o.obj", "Jogo.ini", "p.png"}));
    QVERIFY(scripts.contains(recorder_.accepted_.first().chopped(4).toLatin1()));
    QCOMPARE(scriptsOf("velPtObj.php").size(), 1);
    QCOMPARE(scriptsOf("velPtDef.php").size(), 1);
    QCOMPARE(scriptsOf("velPtImg.php").size(), 1);
    QCOMPARE(recorder_.elsewhere, 0);
    QCOMPARE(form_.status, QStringLiteral("Upload completo."));
    QVERIFY(!form_.gaugeVisible);
    for (const auto& request : server_->requests()) {
        QVERIFY(!request.heldTooLong);
    }
}

// Four scripts, two at a time: the third to arrive is cut short while the fourth is out. The
// failure ends the upload, but only after the fourth has ended; no later stage starts.
void TestParallelFiles::failureEndsTheUploadOnceFilesOutHaveEnded() {
    for (const char* name : {"e.scp", "f.scp"}) {
        QVERIFY(QFile::remove(session_->state().AdvDir + QLatin1String(name)));
    }
    int arrived = 0;  // server thread only
    QByteArray cut;
    server_->setGate([&](const QByteArray& request) {
        if (script(request) != "velPtScp.php") {
            return 1;
        }
        if (++arrived == 3) {
            cut = scriptName(request);
        }
        return 2;
    });
    answer_ = [&cut](const QByteArray& request) {
        if (script(request) == "velPtScp.php" && scriptName(request) == cut) {
            return Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nOk").closing();
        }
        return Reply();
    };
    try {
        session_->upload();
        QFAIL("the upload went on after the failure");
    } catch (const Failure& failure) {
        QCOMPARE(failure.text(), QStringLiteral("Resposta incompleta do servidor."));
    }
    session_->setJobs(1);  // the workers are joined
    QCOMPARE(scriptsOf("velPtScp.php"), (QList<QByteArray>{"a", "b", "c", "d"}));
    QCOMPARE(recorder_.started.size(), 4);
    QCOMPARE(recorder_.accepted_.size(), 3);
    QVERIFY(!recorder_.accepted_.contains(QString::fromLatin1(cut) + ".scp"));
    QVERIFY(scriptsOf("velPtObj.php").isEmpty());
    QVERIFY(scriptsOf("velPtImg.php").isEmpty());
    QCOMPARE(recorder_.elsewhere, 0);
    QVERIFY(form_.gaugeVisible);
    for (const auto& request : server_->requests()) {
        QVERIFY(!request.heldTooLong);
    }
}

void TestParallelFiles::stopEndsTheUploadOnceFilesOutHaveEnded_data() {
    QTest::addColumn<int>("jobs");
    QTest::newRow("one at a time") << 1;
    QTest::newRow("two at once") << 2;
    QTest::newRow("four at once") << 4;
}

// The stop is asked when the first file ends: the files already out, one per connection, end
// whole and are reported; none starts after, not even in a later stage.
void TestParallelFiles::stopEndsTheUploadOnceFilesOutHaveEnded() {
    QFETCH(int, jobs);
    session_->setJobs(jobs);
    recorder_.onFinished = [this](const FileEvent&) { session_->requestStop(); };
    bool stopped = false;
    try {
        session_->upload();
    } catch (const TransferStopped&) {
        stopped = true;
    }
    QVERIFY(stopped);
    session_->setJobs(1);  // the workers are joined
    QCOMPARE(scriptsOf("velPtScp.php").size(), jobs);
    QCOMPARE(recorder_.started.size(), jobs);
    QCOMPARE(recorder_.accepted_.size(), jobs);
    QVERIFY(scriptsOf("velPtObj.php").isEmpty());
    QCOMPARE(server_->requests().size(), jobs);
    QCOMPARE(recorder_.elsewhere, 0);
}

QTEST_GUILESS_MAIN(TestParallelFiles)
#include "tst_parallelfiles.moc"
