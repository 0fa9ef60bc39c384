// integrador-cli's progress line on a terminal of a set width, during a 100 MB file over a
// slow link: it never wraps, moves by bytes while the file goes, and leaves no junk behind.
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

#include "support/AdventureFolders.h"
#include "support/AdventureService.h"
#include "support/CliProcess.h"
#include "support/ScriptedServer.h"

using Reply = ScriptedServer::Reply;

namespace {

constexpr qint64 kBig = 100'000'000;
constexpr int kPiece = 64 * 1024;
constexpr int kEveryMs = 4;  // some 16 MB/s at best: several seconds for the file
const QByteArray kName = "um-nome-de-arquivo-bem-comprido-para-caber-em-sessenta-colunas.png";

// What each redraw of the progress line left on screen, in order: the output cut at every
// line end and at every return to the line's start, without the stage lines and the
// service's answers, which are lines of their own.
QStringList drawn(const QByteArray& out) {
    static const QRegularExpression progress(QStringLiteral("^\\d+ de \\d+( |$)"));
    QStringList pieces;
    for (const QByteArray& line : out.split('\n')) {
        for (QByteArray piece : line.split('\r')) {
            if (piece.startsWith("\x1b[K")) {
                piece.remove(0, 3);
            }
            const QString text = QString::fromUtf8(piece);
            if (progress.match(text).hasMatch()) {
                pieces << text;
            }
        }
    }
    return pieces;
}

}  // namespace

class TestCliProgress : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void lineFitsAndMovesDuringABigFile_data();
    void lineFitsAndMovesDuringABigFile();

  private:
    std::unique_ptr<ScriptedServer> server_;
    std::unique_ptr<QTemporaryDir> velmora_;
    std::unique_ptr<CliProcess> cli_;
};

void TestCliProgress::init() {
    server_ = std::make_unique<ScriptedServer>();
    velmora_ = std::make_unique<QTemporaryDir>();
    cli_ = loggedInCli(server_->root(), velmora_->path());
    QVERIFY(makeEmptyAdventure(velmora_->path(), "Jogo"));
}

void TestCliProgress::cleanup() {
    cli_.reset();
    server_.reset();
    velmora_.reset();
}

void TestCliProgress::lineFitsAndMovesDuringABigFile_data() {
    QTest::addColumn<bool>("upload");
    QTest::addColumn<int>("columns");

    QTest::newRow("upload, 60 columns") << true << 60;
    QTest::newRow("download, 60 columns") << false << 60;
    QTest::newRow("download, 30 columns") << false << 30;
}

void TestCliProgress::lineFitsAndMovesDuringABigFile() {
    if (!CliProcess::hasTerminals()) {
        QSKIP("no terminal of the test's own for a child here");
    }
    QFETCH(bool, upload);
    QFETCH(int, columns);
    const QByteArray big(kBig, 'b');
    AdventureService service;
    if (upload) {
        QVERIFY(writeFile(velmora_->path() + "/Jogo/" + QString::fromLatin1(kName), big));
        server_->setReadPace(kEveryMs);
    } else {
        service.media = "Ok\r\n" + kName;
        service.answer = [&big](const QByteArray& target) {
            if (target.contains("velGtDef.php")) {
                return Reply::ok("Ok\r\n[jogo]");
            }
            if (!target.endsWith(kName)) {
                return Reply();
            }
            return Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: " +
                              QByteArray::number(big.size()) + "\r\n\r\n")
                .trickling(kEveryMs, big, kPiece);
        };
    }
    server_->setRoute(service.route());

    const CliRun run = cli_->runOnTerminal(
        {upload ? "upload" : "download", "--adventure", "cast", "--folder", "Jogo"}, columns);
    QVERIFY2(run.exitCode == 0, qPrintable(QStringLiteral("exit %1: ").arg(run.exitCode) +
                                           QString::fromUtf8(run.out.right(1500))));

    // Every return to the line's start clears it, so nothing of a longer line stays.
    QByteArray returns = run.out;
    returns.replace("\r\n", "\n");
    QCOMPARE(returns.count('\r'), returns.count("\r\x1b[K"));

    const QStringList pieces = drawn(run.out);
    for (const QString& piece : pieces) {
        // One column stays free, so even a terminal that wraps at the last one doesn't.
        QVERIFY2(piece.toUcs4().size() < columns, qPrintable(piece));
        // The name never fits: shortened, or left out on a narrow line.
        QVERIFY(!piece.contains(QString::fromLatin1(kName)));
    }
    // Redrawn by bytes while the file went, more than at its start and its end.
    QStringList moving;
    for (const QString& piece : pieces) {
        if (piece.contains(QRegularExpression(QStringLiteral("\\d MiB"))) &&
            !moving.contains(piece)) {
            moving << piece;
        }
    }
    QVERIFY2(moving.size() >= 5, qPrintable(pieces.join(QLatin1Char('\n'))));
    if (columns >= 60) {
        QVERIFY2(
            std::any_of(pieces.begin(), pieces.end(),
                        [](const QString& piece) { return piece.contains(QStringLiteral("…")); }),
            qPrintable(pieces.join(QLatin1Char('\n'))));
    }
    if (upload && columns >= 60) {
        // Its size is known ahead: the time left shows once the rate is known.
        QVERIFY2(std::any_of(
                     pieces.begin(), pieces.end(),
                     [](const QString& piece) { return piece.contains(QStringLiteral("faltam")); }),
                 qPrintable(pieces.join(QLatin1Char('\n'))));
    }
    if (!upload) {
        // A download's total is not known ahead: no time left rather than a made-up one.
        for (const QString& piece : pieces) {
            QVERIFY2(!piece.contains(QStringLiteral("faltam")), qPrintable(piece));
        }
    }
}

QTEST_GUILESS_MAIN(TestCliProgress)
#include "tst_cliprogress.moc"
