// The stand-in's storage under concurrent use: readers beside a large writer, and a media
// file read while it is replaced.
#include "OpenFile.h"
#include "Storage.h"

#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

namespace {
// Tests Storage directly, with no server: a media file opened before its replacement must still
// give the old bytes, and account reads must go on while another thread writes a large script.
// initTestCase opens the storage in a temporary directory and creates the account and adventure
// that the other tests write under. readAll fetches an open file's content through its descriptor
// for the comparisons.
std::string readAll(const OpenFile& file) {
    std::string bytes(file.size(), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        // pread may return less than asked, so the loop goes on from done until the size is
        // reached.
        const ssize_t n = ::pread(file.fd(), bytes.data() + done, bytes.size() - done, off_t(done));
        if (n <= 0) {
            break;
        }
        done += std::size_t(n);
    }
    // After an error or an early end this drops the unread zeros, so the result shows its true
    // length.
    bytes.resize(done);
    return bytes;
}
}  // namespace

class TestStorage : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Declared after dir_, so it is destroyed first, while its directory still exists.
    std::unique_ptr<Storage> storage_;
    long long adventure_ = 0;

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        storage_ = std::make_unique<Storage>(dir_.path().toStdString());
        AccountRecord ana;
        ana.login = "ana";
        ana.passwordHash = "x";
        QVERIFY(storage_->addAccount(ana));
        const auto account = storage_->account("ana");
        QVERIFY(account);
        QVERIFY(storage_->addAdventure("cast", "Castelo", account->idx));
        adventure_ = storage_->adventure("cast")->id;
    }

    void mediaOpenedThenReplaced() {
        storage_->putMedia(adventure_, "mapa.png", "velho");
        const auto opened = storage_->openMedia(adventure_, "mapa.png");
        QVERIFY(opened);
        storage_->putMedia(adventure_, "mapa.png", std::string(100000, 'n'));
        // The reader keeps the version it opened, whole.
        QCOMPARE(readAll(*opened), std::string("velho"));
        const auto reopened = storage_->openMedia(adventure_, "mapa.png");
        QVERIFY(reopened);
        QCOMPARE(readAll(*reopened), std::string(100000, 'n'));
        QVERIFY(!storage_->openMedia(adventure_, "nada.png"));
    }

    void readersBesideALargeWrite() {
        // 64 MiB makes the write long enough for many reads to overlap it.
        const std::string large(64 * 1024 * 1024, 'x');
        std::atomic<bool> writing{false};
        std::atomic<bool> written{false};
        std::thread writer([&] {
            writing = true;
            storage_->putText(adventure_, TextKind::Script, "grande", large);
            written = true;
        });
        while (!writing) {
            std::this_thread::yield();
        }
        // Reads that began and ended while the write ran: with one lock over one connection
        // there would be hardly any.
        int during = 0;
        while (!written) {
            const bool account = storage_->account("ana").has_value();
            // written is checked again after the read, so a read that ended after the flag was set
            // is not counted.
            if (account && !written) {
                ++during;
            }
        }
        // Join before the checks: a failed QVERIFY2 returns at once, and destroying a joinable
        // std::thread ends the program.
        writer.join();
        qInfo("%d reads during the write", during);
        QVERIFY2(during >= 20, "readers waited for the writer");
        QCOMPARE(storage_->text(adventure_, TextKind::Script, "grande")->size(), large.size());
    }
};

QTEST_GUILESS_MAIN(TestStorage)
#include "tst_storage.moc"
