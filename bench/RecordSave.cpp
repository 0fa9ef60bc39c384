// The push record at the sizes a large folder makes: noting N files (with the saves that
// come every 200 ms meanwhile), one more whole save, and reading it back.
// Usage: bench-record [N]   (default 314000)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

#include "transfer/PushRecord.h"
#include "transfer/RecordFiles.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const qsizetype entries = argc > 1 ? QByteArray(argv[1]).toLongLong() : 314000;
    // The folder is new for this run and is deleted with this object, so no earlier record adds to
    // the counts.
    QTemporaryDir folder;
    const PushKey key{QStringLiteral("http://127.0.0.1:1/"), QStringLiteral("ana"),
                      QStringLiteral("cast"), QStringLiteral("/v/Jogo")};
    const FileStamp stamp{1234, 1'600'000'000'000'000'000};
    const QByteArray hash = contentHash("bench");
    QElapsedTimer timer;
    timer.start();
    double noted = 0;
    double saved = 0;
    {
        PushRecord record(folder.path(), key);
        for (qsizetype i = 0; i < entries; ++i) {
            // The index makes each name distinct, so no entry replaces another; the shared stamp
            // and hash keep file reading and hashing out of the time.
            record.note(QStringLiteral("pasta/arquivo-%1.scp").arg(i), stamp, hash);
        }
        noted = double(timer.nsecsElapsed()) / 1e9;
        // Restarted only after `noted` is taken, so save_s covers just the extra note and the
        // explicit save.
        timer.restart();
        record.note(QStringLiteral("um a mais.scp"), stamp, hash);
        record.save();
        saved = double(timer.nsecsElapsed()) / 1e9;
    }
    const QString path = keyedPath(folder.path(), {key.siteRoot, key.login, key.prefix, key.folder},
                                   QStringLiteral(".json"));
    timer.restart();
    // The inner block has already destroyed the writing record, so this one starts afresh from the
    // same folder and key.
    const PushRecord again(folder.path(), key);
    const double read = double(timer.nsecsElapsed()) / 1e9;
    std::printf("entries=%lld noted_s=%.3f save_s=%.3f read_s=%.3f bytes=%lld read_back=%lld\n",
                qlonglong(entries), noted, saved, read, qlonglong(QFileInfo(path).size()),
                qlonglong(again.files()));
    // The extra note counts too: N = 10 must read back 11 entries, and a larger N is held to
    // kMaxEntries. Any other count exits with 1.
    return again.files() == std::min<qsizetype>(entries + 1, PushRecord::kMaxEntries) ? 0 : 1;
}
