// A folder unpacked from a zip made on Windows: file names in Windows-1252 bytes, not valid
// UTF-8. They are counted, sent under those very bytes, and replaced by a download that
// brings the same name, never doubled by a UTF-8 twin.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "support/AdventureFolders.h"
#include "support/CliProcess.h"
#include "support/RawNames.h"
#include "support/RequestBytes.h"
#include "support/ScriptedServer.h"

using Reply = ScriptedServer::Reply;

namespace {

// Each test runs the command-line client as a process of its own against a scripted server and
// judges it by its JSON, the requests it sent or the files it left. Before each test, init plants
// a script and a picture whose names are single-byte accented text, and the server's lists carry
// the same bytes. A test queues its replies before the run, first the shared prelude and then its
// own, since the client starts asking at once. The names stay QByteArray throughout, because a
// trip through QString could change their bytes.
const QByteArray kScript = "CAP\xcdTULO";
const QByteArray kPicture = "ma\xe7\xe3.png";
const QByteArray kRoot = "/velmora/zanpo/";

// Both lists name exactly the files that init put on disk, so local and remote sides match only if
// the client pairs them correctly.
void enqueuePrelude(ScriptedServer& server) {
    answerPrelude(server, "Ok\r\n" + kScript, "Ok", "Ok\r\n" + kPicture);
}
// Requests 0 to 4 belong to the prelude, so index 5 is the first that a command makes on its own
// account. It must change together with the prelude's replies.
constexpr int kPrelude = 5;

}  // namespace

class TestCliWindowsNames : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void counted();
    void sentUnderTheirBytes();
    void replacedByADownload();

  private:
    // Ends in a slash because callers append raw names directly.
    QByteArray folder() const { return QFile::encodeName(velmora_->path()) + "/Jogo/"; }

    std::unique_ptr<ScriptedServer> server_;
    std::unique_ptr<QTemporaryDir> velmora_;
    std::unique_ptr<CliProcess> cli_;
};

void TestCliWindowsNames::init() {
    server_ = std::make_unique<ScriptedServer>();
    velmora_ = std::make_unique<QTemporaryDir>();
    cli_ = loggedInCli(server_->root(), velmora_->path());
    QVERIFY(makeEmptyAdventure(velmora_->path(), "Jogo"));
    QVERIFY(writeRawFile(folder() + kScript + ".scp", "antigo\n"));
    QVERIFY(writeRawFile(folder() + kPicture, "imagem antiga"));
}

// The raw tree goes first, while velmora_ can still give its path: QTemporaryDir alone can't
// remove names that don't survive Qt's conversion.
void TestCliWindowsNames::cleanup() {
    cli_.reset();
    server_.reset();
    removeRawTree(QFile::encodeName(velmora_->path()));
    velmora_.reset();
}

void TestCliWindowsNames::counted() {
    enqueuePrelude(*server_);
    const CliRun run = cli_->run({"status", "--adventure", "cast", "--folder", "Jogo", "--json"});
    QCOMPARE(run.exitCode, 0);
    const QJsonObject status = QJsonDocument::fromJson(run.out).object();
    const QJsonObject local = status["counts"].toObject()["local"].toObject();
    QCOMPARE(local["scripts"].toInt(), 1);
    QCOMPARE(local["pictures"].toInt(), 1);
    QStringList both;
    // The bytes 0xCD, 0xE7 and 0xE3 must come out as Í, ç and ã. A file counts here only if it was
    // found on both sides, so a name read differently on one side would leave the list short.
    for (const QJsonValue file : status["files"].toArray()) {
        if (file["where"].toString() == QLatin1String("both")) {
            both << file["file"].toString();
        }
    }
    both.sort();
    QCOMPARE(both, QStringList({QStringLiteral("CAPÍTULO.scp"), QStringLiteral("maçã.png")}));
}

void TestCliWindowsNames::sentUnderTheirBytes() {
    enqueuePrelude(*server_);
    // Three replies for three requests after the prelude, 5 + 3 = 8 in all: the script is at index
    // 5 and the picture at index 7.
    for (const char* body : {"Ok", "Ok", "Recebido"}) {
        server_->enqueue(Reply::ok(body));
    }
    const CliRun run = cli_->run({"upload", "--adventure", "cast", "--folder", "Jogo", "-q"});
    QCOMPARE(run.exitCode, 0);
    const auto requests = server_->requests();
    QCOMPARE(requests.size(), kPrelude + 3);
    const QByteArray script = requests.at(kPrelude).bytes;
    QCOMPARE(requestTarget(script),
             kRoot + "velPtScp.php?Login=ana&Senha=pw&Pfx=cast&Scp=" + kScript);
    QVERIFY2(requestBody(script).contains("antigo"), script.constData());
    const QByteArray media = requests.at(kPrelude + 2).bytes;
    QCOMPARE(requestTarget(media),
             kRoot + "velPtImg.php?Login=ana&Senha=pw&Pfx=cast&Arq=" + kPicture);
    QVERIFY(requestBody(media).contains("/Jogo/" + kPicture + "\""));
    QVERIFY(requestBody(media).contains("imagem antiga"));
}

void TestCliWindowsNames::replacedByADownload() {
    enqueuePrelude(*server_);
    // Replies are in the order of the requests. The script's text loses its "Ok" line before it is
    // saved, while the picture's bytes are saved whole.
    for (const QByteArray& body :
         {"Ok\r\n" + kScript, QByteArray("Ok\r\nnovo\r\n"), QByteArray("Ok"),
          QByteArray("Ok\r\n[jogo]"), "Ok\r\n" + kPicture, QByteArray("imagem nova")}) {
        server_->enqueue(Reply::ok(body));
    }
    const CliRun run = cli_->run({"download", "--adventure", "cast", "--folder", "Jogo", "-q"});
    QCOMPARE(run.exitCode, 0);
    // The exact list catches a twin: a UTF-8 "maçã.png" beside the old one would be a fourth name.
    QCOMPARE(rawNamesIn(folder()), (QList<QByteArray>{kScript + ".scp", "Jogo.ini", kPicture}));
    QCOMPARE(readRawFile(folder() + kScript + ".scp"), QByteArray("novo\r\n"));
    QCOMPARE(readRawFile(folder() + kPicture), QByteArray("imagem nova"));
    QCOMPARE(requestTarget(server_->requests().last().bytes), kRoot + "cast-" + kPicture);
}

QTEST_GUILESS_MAIN(TestCliWindowsNames)
#include "tst_cliwindowsnames_posix.moc"
