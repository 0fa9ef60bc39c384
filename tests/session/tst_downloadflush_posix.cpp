// The download flushes to disk exactly what it wrote and the folder that names those files,
// before it says it is complete, never the whole file system; and a failure halfway still
// flushes what was written. The program's calls to the flushes are counted here.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QtTest>
#include <set>
#include <utility>

#include "core/Failure.h"
#include "reliability/Faults.h"
#include "support/MirrorFixture.h"

using Reply = ScriptedServer::Reply;

namespace {

using Inode = std::pair<dev_t, ino_t>;
// Files are known by device and inode, not by name. A rename keeps the inode, so a file flushed
// under one name still matches the path it ends up with.
std::set<Inode> flushedFiles;
std::set<Inode> flushedFolders;
int wholeSystemFlushes = 0;
// The form whose status is copied at a folder flush. Null means there is nothing to copy.
const RecordingFrontEnd* watchedForm = nullptr;
QStringList statusAtFolderFlush;

void noteFlush(int fd) {
    struct stat info {};
    // A descriptor that cannot be examined is not counted; the real call still runs and reports
    // its own error.
    if (::fstat(fd, &info) != 0) {
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        flushedFolders.insert({info.st_dev, info.st_ino});
        if (watchedForm) {
            statusAtFolderFlush << watchedForm->status;
        }
    } else {
        flushedFiles.insert({info.st_dev, info.st_ino});
    }
}

template <typename Call>
Call next(const char* name) {
    // RTLD_NEXT looks past this program's own definition to the C library's. A plain call by name
    // would come back to the replacement and recurse without end.
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

Inode inodeOf(const QString& path) {
    struct stat info {};
    // lstat looks at the entry itself, not at what a link points to. A missing path gives a pair
    // of zeros, so the test checks exists() first.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return {};
    }
    return {info.st_dev, info.st_ino};
}

QByteArray media(const QByteArray& bytes) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(bytes.size()) + "\r\n\r\n" +
           bytes;
}

}  // namespace

// A definition in the program comes before the C library's at dynamic linking, so the program's
// calls land here. The flush is noted, then really done.
extern "C" int fdatasync(int fd) {
    static const auto real = next<int (*)(int)>("fdatasync");
    noteFlush(fd);
    return real(fd);
}

extern "C" int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    noteFlush(fd);
    return real(fd);
}

// Counted but not carried out, with success reported: the test expects no such call.
extern "C" int syncfs(int) {
    ++wholeSystemFlushes;
    return 0;
}

extern "C" void sync() {
    ++wholeSystemFlushes;
}

class TestDownloadFlush : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void flushesWhatItWrote_data();
    void flushesWhatItWrote();
};

void TestDownloadFlush::init() {
    flushedFiles.clear();
    flushedFolders.clear();
    wholeSystemFlushes = 0;
    statusAtFolderFlush.clear();
}

// QtTest runs this after a row even when a check failed and returned early. The form dies with the
// fixture, so the pointer must not outlive it.
void TestDownloadFlush::cleanup() {
    watchedForm = nullptr;
}

void TestDownloadFlush::flushesWhatItWrote_data() {
    QTest::addColumn<bool>("cutHalfway");
    QTest::addColumn<QStringList>("written");
    QTest::newRow("complete") << false << QStringList{"sala.scp", "porta.scp", "chave.obj",
                                                      "Jogo.ini", "foto.png",  "passos.wav"};
    // The transfer of porta is cut, so sala.scp is the one file written before the Failure.
    QTest::newRow("a failure halfway") << true << QStringList{"sala.scp"};
}

void TestDownloadFlush::flushesWhatItWrote() {
    QFETCH(bool, cutHalfway);
    QFETCH(QStringList, written);
    MirrorFixture f;
    f.put("leia.txt", "not the download's");
    f.server.enqueue(Reply::ok("Ok\r\nsala\r\nporta"));
    f.server.enqueue(Reply::ok("Ok\r\nsala"));
    if (cutHalfway) {
        f.server.enqueue(faults::cutShort("Ok\r\nporta"));
    } else {
        f.server.enqueue(Reply::ok("Ok\r\nporta"));
        f.server.enqueue(Reply::ok("Ok\r\nchave"));
        f.server.enqueue(Reply::ok("Ok\r\nchave"));
        f.server.enqueue(Reply::ok("Ok\r\n[definições]"));
        // falta.png gets a 404 below and is absent from the written column, so a flush for it
        // would break the comparison.
        f.server.enqueue(Reply::ok("Ok\r\nfoto.png\r\nfalta.png\r\npassos.wav"));
        f.server.enqueue(Reply::raw(media("png")));
        f.server.enqueue(Reply::raw("HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnao"));
        f.server.enqueue(Reply::raw(media("wav")));
    }
    watchedForm = &f.form;
    bool failed = false;
    // The Failure is caught so that the flush checks below run for both rows.
    try {
        f.session.download();
    } catch (const Failure&) {
        failed = true;
    }
    QCOMPARE(failed, cutHalfway);
    QCOMPARE(wholeSystemFlushes, 0);

    std::set<Inode> expected;
    for (const QString& name : written) {
        QVERIFY2(f.exists(name), qPrintable(name));
        expected.insert(inodeOf(f.advDir() + name));
    }
    // The sizes are compared first so that a mismatch prints both counts; comparing the sets tells
    // just true or false.
    QCOMPARE(flushedFiles.size(), expected.size());
    QVERIFY(flushedFiles == expected);
    QVERIFY(flushedFiles.count(inodeOf(f.advDir() + "leia.txt")) == 0);
    QCOMPARE(flushedFolders.size(), std::size_t(1));
    QVERIFY(flushedFolders.count(inodeOf(f.advDir())) == 1);
    // On disk before the download says it is complete.
    QCOMPARE(statusAtFolderFlush.size(), 1);
    QVERIFY(statusAtFolderFlush.first() != QStringLiteral("Download completo."));
    if (!cutHalfway) {
        QCOMPARE(f.form.status, QStringLiteral("Download completo."));
    }
}

QTEST_GUILESS_MAIN(TestDownloadFlush)
#include "tst_downloadflush_posix.moc"
