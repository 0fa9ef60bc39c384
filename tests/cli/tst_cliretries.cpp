// integrador-cli upload and download when a file's request fails: a failed connection or a 5xx
// goes again after a pause, each retry a line (or a JSON event), up to --retries; an answer the
// service gave in words is final; an error status is that file's refusal and the others go on;
// a failure that ends the transfer names the file, the address and why.
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include "support/AdventureFolders.h"
#include "support/CliProcess.h"
#include "support/PlatformTraits.h"
#include "support/RequestBytes.h"
#include "support/ScriptedServer.h"
#include "support/StandIn.h"

using Reply = ScriptedServer::Reply;

namespace {

constexpr int kWaitMs = 30000;

// The login, the list and the adventure's three lists.
constexpr int kPrelude = 5;
void enqueuePrelude(ScriptedServer& server, const QByteArray& media = "Ok") {
    answerPrelude(server, "Ok", "Ok", media);
}

Reply status(int code) {
    return Reply::raw("HTTP/1.1 " + QByteArray::number(code) +
                      " Whatever\r\nContent-Length: 4\r\n\r\nnope");
}

// The JSON lines of a run with this event.
QList<QJsonObject> events(const CliRun& run, const QString& event) {
    QList<QJsonObject> found;
    for (const QByteArray& line : run.out.split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.value("event").toString() == event) {
            found << object;
        }
    }
    return found;
}

}  // namespace

class TestCliRetries : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void failedRequestGoesAgain_data();
    void failedRequestGoesAgain();
    void retriesRunOut();
    void answerInWordsIsFinal_data();
    void answerInWordsIsFinal();
    void refusedFileLetsTheOthersGo_data();
    void refusedFileLetsTheOthersGo();
    void retryIsAJsonEvent();
    void downloadGoesAgainAndSaysWhy();
    void bodyOverTheServiceLimit();

  private:
    QString folder() const { return velmora_->path() + "/Jogo/"; }
    CliRun upload(const QStringList& extra = {}) const {
        return cli_->run(QStringList{"upload", "--adventure", "cast", "--folder", "Jogo"} + extra);
    }

    std::unique_ptr<ScriptedServer> server_;
    std::unique_ptr<QTemporaryDir> velmora_;
    std::unique_ptr<CliProcess> cli_;
};

void TestCliRetries::init() {
    server_ = std::make_unique<ScriptedServer>();
    velmora_ = std::make_unique<QTemporaryDir>();
    cli_ = loggedInCli(server_->root(), velmora_->path());
    QVERIFY(makeEmptyAdventure(velmora_->path(), "Jogo"));
    QVERIFY(writeFile(folder() + "a.scp", "texto de a"));
}

void TestCliRetries::cleanup() {
    cli_.reset();
    server_.reset();
    velmora_.reset();
}

void TestCliRetries::failedRequestGoesAgain_data() {
    QTest::addColumn<Reply>("failure");
    QTest::addColumn<QString>("reason");
    QTest::newRow("closed before the answer")
        << Reply::raw({}).closing() << QStringLiteral("o servidor fechou a conexão");
    QTest::newRow("answer cut short")
        << Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nOk").closing()
        << QStringLiteral("o servidor fechou a conexão");
    QTest::newRow("503") << status(503) << QStringLiteral("resposta HTTP 503");
    QTest::newRow("500") << status(500) << QStringLiteral("resposta HTTP 500");
}

// The script's first try fails, the second is answered: the same request went twice, with a
// line saying why and which try, and the upload ends well.
void TestCliRetries::failedRequestGoesAgain() {
    QFETCH(Reply, failure);
    QFETCH(QString, reason);
    enqueuePrelude(*server_);
    server_->enqueue(failure);
    server_->enqueue(Reply::ok("Ok"));  // a.scp again
    server_->enqueue(Reply::ok("Ok"));  // the definitions file

    const CliRun run = upload();
    QVERIFY2(run.exitCode == 0, qPrintable(run.errText()));
    QVERIFY2(run.errText().contains(
                 QStringLiteral("a.scp: %1; tentando de novo (tentativa 2 de 4)").arg(reason)),
             qPrintable(run.errText()));
    const auto requests = server_->requests();
    QCOMPARE(requests.size(), kPrelude + 3);
    QCOMPARE(withoutBoundary(requests.at(kPrelude + 1).bytes),
             withoutBoundary(requests.at(kPrelude).bytes));
    QVERIFY(requestTarget(requests.at(kPrelude).bytes).contains("velPtScp.php?"));
}

// Each try fails: two retries, then the failure ends the upload, naming the file, where it went
// (never the query, which holds the password) and why.
void TestCliRetries::retriesRunOut() {
    enqueuePrelude(*server_);
    for (int i = 0; i < 3; ++i) {
        server_->enqueue(Reply::raw({}).closing());
    }
    const CliRun run = upload({"--retries", "2"});
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(server_->requests().size(), kPrelude + 3);
    const QString err = run.errText();
    QVERIFY2(err.contains(QStringLiteral("(tentativa 2 de 3)")), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("(tentativa 3 de 3)")), qPrintable(err));
    QVERIFY2(!err.contains(QStringLiteral("tentativa 4")), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("a.scp: não foi possível enviar para %1velmora/zanpo/"
                                         "velPtScp.php: o servidor fechou a conexão")
                              .arg(server_->root())),
             qPrintable(err));
    QVERIFY2(!err.contains(QStringLiteral("Senha")), qPrintable(err));
}

void TestCliRetries::answerInWordsIsFinal_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<Reply>("answer");
    QTest::addColumn<QString>("said");
    QTest::newRow("a refusal in words") << QStringList() << Reply::ok("Erro: prefixo errado")
                                        << QStringLiteral("a.scp: Erro: prefixo errado");
    QTest::newRow("a 500 with no retries")
        << QStringList{"--retries", "0"} << status(500)
        << QStringLiteral("o Trevanda recusou a.scp: resposta HTTP 500");
}

// Nothing goes again: the answer is the script's, the upload goes on to the definitions, and
// the command ends with 1, the refused file listed.
void TestCliRetries::answerInWordsIsFinal() {
    QFETCH(QStringList, options);
    QFETCH(Reply, answer);
    QFETCH(QString, said);
    enqueuePrelude(*server_);
    server_->enqueue(answer);
    server_->enqueue(Reply::ok("Ok"));  // the definitions file
    const CliRun run = upload(options);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(server_->requests().size(), kPrelude + 2);
    QVERIFY2(run.errText().contains(said), qPrintable(run.errText()));
    QVERIFY2(!run.errText().contains(QStringLiteral("tentando de novo")),
             qPrintable(run.errText()));
}

void TestCliRetries::refusedFileLetsTheOthersGo_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("why");
    QTest::newRow("413") << 413 << QStringLiteral("grande demais (HTTP 413)");
    QTest::newRow("403") << 403 << QStringLiteral("acesso negado (HTTP 403)");
    QTest::newRow("404") << 404 << QStringLiteral("endereço não encontrado (HTTP 404)");
    QTest::newRow("418") << 418 << QStringLiteral("resposta HTTP 418");
}

// A picture refused with an error status, never tried again: a line in Portuguese names it and
// the refusal, the sound after it goes, and the command ends with 1.
void TestCliRetries::refusedFileLetsTheOthersGo() {
    QFETCH(int, code);
    QFETCH(QString, why);
    QVERIFY(QFile::remove(folder() + "a.scp"));
    QVERIFY(writeFile(folder() + "s.png", "picture"));
    QVERIFY(writeFile(folder() + "t.wav", "sound"));
    enqueuePrelude(*server_);
    server_->enqueue(Reply::ok("Ok"));  // the definitions file
    server_->enqueue(status(code));
    server_->enqueue(Reply::ok("Arquivo recebido: t.wav"));
    const CliRun run = upload();
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(server_->requests().size(), kPrelude + 3);
    QVERIFY2(run.errText().contains(QStringLiteral("o Trevanda recusou s.png: %1").arg(why)),
             qPrintable(run.errText()));
    QVERIFY2(!run.errText().contains(QStringLiteral("HTTP/1.1")), qPrintable(run.errText()));
    QVERIFY2(run.outText().contains(QStringLiteral("t.wav: Arquivo recebido")),
             qPrintable(run.outText()));
}

// With --json each retry is an event with the file, the try, how many at most and why; a
// refused file's finished event says why too.
void TestCliRetries::retryIsAJsonEvent() {
    QVERIFY(writeFile(folder() + "s.png", "picture"));
    enqueuePrelude(*server_);
    server_->enqueue(status(502));
    server_->enqueue(Reply::ok("Ok"));  // a.scp again
    server_->enqueue(Reply::ok("Ok"));  // the definitions file
    server_->enqueue(status(413));
    const CliRun run = upload({"--json", "--retries", "1"});
    QCOMPARE(run.exitCode, 1);
    const QList<QJsonObject> retries = events(run, "retry");
    QCOMPARE(retries.size(), 1);
    QCOMPARE(retries.at(0).value("file").toString(), QStringLiteral("a.scp"));
    QCOMPARE(retries.at(0).value("kind").toString(), QStringLiteral("script"));
    QCOMPARE(retries.at(0).value("try").toInt(), 2);
    QCOMPARE(retries.at(0).value("tries").toInt(), 2);
    QCOMPARE(retries.at(0).value("reason").toString(), QStringLiteral("resposta HTTP 502"));
    bool refusedSaid = false;
    for (const QJsonObject& finished : events(run, "finished")) {
        if (finished.value("file").toString() == QStringLiteral("s.png")) {
            QCOMPARE(finished.value("accepted").toBool(true), false);
            QCOMPARE(finished.value("failure").toString(),
                     QStringLiteral("grande demais (HTTP 413)"));
            refusedSaid = true;
        }
    }
    QVERIFY2(refusedSaid, run.out.constData());
    QVERIFY2(run.err.isEmpty() || !run.errText().contains(QStringLiteral("tentando")),
             qPrintable(run.errText()));
}

// A download: a picture whose first try gets a 503 comes on the second; one the service does
// not have is named with why; one that can't be written says why too.
void TestCliRetries::downloadGoesAgainAndSaysWhy() {
    QVERIFY(QDir().mkpath(folder() + "c.png"));
    enqueuePrelude(*server_, "Ok\r\na.png\r\nb.png\r\nc.png");
    server_->enqueue(Reply::ok("Ok"));            // the scripts' list
    server_->enqueue(Reply::ok("Ok"));            // the objects' list
    server_->enqueue(Reply::ok("Ok\r\n[jogo]"));  // the definitions file
    server_->enqueue(Reply::ok("Ok\r\na.png\r\nb.png\r\nc.png"));
    server_->enqueue(status(503));
    server_->enqueue(Reply::ok("imagem a"));
    server_->enqueue(status(404));
    server_->enqueue(Reply::ok("imagem c"));
    // One at a time: the answers meet the pictures in order.
    const CliRun run =
        cli_->run({"download", "--adventure", "cast", "--folder", "Jogo", "--jobs", "1"});
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(readFile(folder() + "a.png"), QByteArray("imagem a"));
    const QString err = run.errText();
    QVERIFY2(err.contains(QStringLiteral("a.png: resposta HTTP 503; tentando de novo (tentativa 2 "
                                         "de 4)")),
             qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("b.png: não baixado: endereço não encontrado (HTTP 404)")),
             qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("c.png: não baixado: não foi possível substituir o "
                                         "arquivo: ") +
                          folderInTheWayReason()),
             qPrintable(err));
    QCOMPARE(server_->requests().size(), kPrelude + 8);
}

// The stand-in refuses a body over its limit from the request's head and closes: the 413 is
// read all the same, the picture named as refused, and the file after it goes.
void TestCliRetries::bodyOverTheServiceLimit() {
    StandIn standIn;
    QVERIFY2(standIn.start({"--max-body", QString::number(64 * 1024)}),
             qPrintable(standIn.error()));
    QVERIFY(standIn.addAccount("ana", "s3gredo", "Ana Maria", "ana@example.test"));
    QVERIFY(standIn.addAdventure("cast", "Jogo", "ana"));
    CliProcess cli(standIn.siteRoot(), velmora_->path());
    cli.setEnv("TREVANDA_LOGIN", "ana");
    cli.setEnv("TREVANDA_PASSWORD", "s3gredo");
    QVERIFY(writeFile(folder() + "s.wav", QByteArray(32 << 20, 's')));
    QVERIFY(writeFile(folder() + "t.wav", "small sound"));
    const CliRun run = cli.run({"upload", "--adventure", "cast", "--folder", "Jogo"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errText().contains(QStringLiteral("o Trevanda recusou s.wav: grande demais "
                                                   "(HTTP 413)")),
             qPrintable(run.errText()));
    QVERIFY2(!run.errText().contains(QStringLiteral("Payload")), qPrintable(run.errText()));
    QVERIFY2(run.outText().contains(QStringLiteral("t.wav: ")), qPrintable(run.outText()));
}

QTEST_GUILESS_MAIN(TestCliRetries)
#include "tst_cliretries.moc"
