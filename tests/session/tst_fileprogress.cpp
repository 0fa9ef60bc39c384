// A big file's bytes reach the front end while it goes or comes: paced, growing, never past
// the file, between its start and its end, and always on the operation's own thread, also
// when files go in parallel.
#include <QtTest>
#include <algorithm>

#include "support/MirrorFixture.h"
#include "support/RequestBytes.h"

using Reply = ScriptedServer::Reply;

namespace {

constexpr qint64 kBig = 6 << 20;
constexpr int kPiece = 64 * 1024;
constexpr int kEveryMs = 25;  // about 2.5 MiB/s: more than a second a file

// Every list names the two pictures; each is served slowly, and every upload is taken.
Reply answer(const QByteArray& request, const QByteArray& picture) {
    const QByteArray target = requestTarget(request);
    if (target.contains("velLsArq.php")) {
        return Reply::ok("Ok\r\na.png\r\nb.png");
    }
    if (target.contains("velGtDef.php")) {
        return Reply::ok("Sem definições");
    }
    if (target.endsWith(".png")) {
        return Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: " +
                          QByteArray::number(picture.size()) + "\r\n\r\n")
            .trickling(kEveryMs, picture, kPiece);
    }
    return Reply::ok("Ok");
}

}  // namespace

class TestFileProgress : public QObject {
    Q_OBJECT
  private slots:
    void bigFilesTellTheirBytes_data();
    void bigFilesTellTheirBytes();
};

void TestFileProgress::bigFilesTellTheirBytes_data() {
    QTest::addColumn<bool>("upload");
    QTest::addColumn<int>("jobs");

    QTest::newRow("download, one at a time") << false << 1;
    QTest::newRow("download, two at a time") << false << 2;
    QTest::newRow("upload, one at a time") << true << 1;
    QTest::newRow("upload, two at a time") << true << 2;
}

void TestFileProgress::bigFilesTellTheirBytes() {
    QFETCH(bool, upload);
    QFETCH(int, jobs);
    MirrorFixture f;
    const QByteArray picture(kBig, 'p');
    f.server.setRoute([&picture](const QByteArray& request) { return answer(request, picture); });
    // The service reads an upload at the same slow pace.
    f.server.setReadPace(upload ? kEveryMs : 0);
    f.session.setJobs(jobs);
    QHash<QString, qsizetype> toldBeforeEnd;
    f.form.onFinished = [&](const FileEvent& file) {
        toldBeforeEnd[file.file] = std::count_if(
            f.form.progress.begin(), f.form.progress.end(),
            [&](const RecordingFrontEnd::Progress& told) { return told.file == file.file; });
    };
    if (upload) {
        f.put(QStringLiteral("a.png"), picture);
        f.put(QStringLiteral("b.png"), picture);
    }
    const Transfer transfer = upload ? f.session.upload() : f.session.download();
    QCOMPARE(transfer.outcome, Outcome::Done);

    for (const QString& name : {QStringLiteral("a.png"), QStringLiteral("b.png")}) {
        qint64 last = 0;
        qsizetype told = 0;
        for (const RecordingFrontEnd::Progress& progress : f.form.progress) {
            if (progress.file != name) {
                continue;
            }
            QVERIFY(progress.onOwnThread);
            QVERIFY2(progress.bytes > last, qPrintable(QString::number(progress.bytes)));
            QVERIFY(progress.bytes <= kBig);
            last = progress.bytes;
            ++told;
        }
        // More than a second each, told every tenth of one: a few times at the very least.
        QVERIFY2(told >= 3, qPrintable(QStringLiteral("%1: %2").arg(name).arg(told)));
        QCOMPARE(toldBeforeEnd.value(name), told);
    }
    // The small files tell nothing: what they carry is over before the first tenth.
    for (const RecordingFrontEnd::Progress& progress : f.form.progress) {
        QVERIFY(progress.file.endsWith(QStringLiteral(".png")));
    }
}

QTEST_GUILESS_MAIN(TestFileProgress)
#include "tst_fileprogress.moc"
