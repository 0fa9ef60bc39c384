// The push record on its own: what it keeps, when it writes, and the records it ignores.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "support/AdventureFolders.h"
#include "transfer/PushRecord.h"
#include "transfer/RecordFiles.h"

namespace {

// The JSON literals in ignoredRecords_data spell out these same four values in the same order.
// Change them together, or the damaged rows would be refused for a foreign key and no longer test
// the damage.
const PushKey kKey{"http://127.0.0.1:1/", "ana", "cast", "/v/Jogo"};

// An hour ago: old enough for the record to trust the file's time.
bool makeOld(const QString& path, qint64 secondsAgo = 3600) {
    const QDateTime when = QDateTime::currentDateTimeUtc().addSecs(-secondsAgo);
    QFile file(path);
    // ReadWrite opens without emptying the file, so only the time changes. A path that does not
    // exist would be created as an empty file.
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(when, QFileDevice::FileModificationTime);
}

// Gives the file at `path` back the time it had when `noted` (whole milliseconds, as makeOld
// set it), as cp -p, touch -r and tar x do.
bool giveBackTime(const QString& path, FileStamp noted) {
    QFile edited(path);
    // Nanoseconds become milliseconds by whole division: 1700000000123000000 gives 1700000000123.
    // Anything finer than a millisecond would be lost, and the time would then differ from the
    // noted one.
    return edited.open(QIODevice::ReadWrite) &&
           edited.setFileTime(QDateTime::fromMSecsSinceEpoch(noted.modifiedNs / 1'000'000, Qt::UTC),
                              QFileDevice::FileModificationTime);
}

// Works out where a PushRecord for `key` is expected to keep its file, so that a test can plant
// one beforehand or inspect the one written. The parts, their order and the suffix must agree with
// the class, or a planted record would simply never be found.
QString recordPath(const QString& folder, const PushKey& key) {
    return keyedPath(folder, {key.siteRoot, key.login, key.prefix, key.folder},
                     QStringLiteral(".json"));
}

}  // namespace

// Qt Test calls init() before each test, and before each row of a test that has a _data slot, so
// no test sees the files or records left by another.
class TestPushRecord : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void keptAcrossRuns();
    void sameSizeAndTimeIsNotHashedAgain();
    void newTimeSameBytesHolds();
    void changedBytesDoNotHold();
    void recentTimeIsHashedAgain_data();
    void recentTimeIsHashedAgain();
    void sameTimeOtherSizeIsReadAgain();
    void sameSizeAndTimeOtherBytesSeenWhenReadingEvery();
    void ignoredRecords_data();
    void ignoredRecords();
    void writtenWhileNoting();
    void unwritableFolderIsNoError();
    void namesKeptWhateverTheyHold();
    void forgetsFilesNoLongerThere();
    void newFilesPastTheCapNotNoted();
    void onlyTheUserReadsIt();
    void mediaWithAnOddAnswerGoesAgain_data();
    void mediaWithAnOddAnswerGoesAgain();

  private:
    // The optional lets the callback given to holds() say that the bytes could not be read, which
    // is a different answer from any hash.
    std::optional<QByteArray> hashOf(const QString& path) { return fileHash(path); }
    // Gives only a path inside the test's own folder; nothing is created there until a test writes
    // it.
    QString file(const QString& name) const { return files_->filePath(name); }

    // Held by pointer so that init() can replace them: assigning a new folder destroys the old
    // QTemporaryDir, which removes its folder from the disk.
    std::unique_ptr<QTemporaryDir> records_;
    std::unique_ptr<QTemporaryDir> files_;
};

void TestPushRecord::init() {
    records_ = std::make_unique<QTemporaryDir>();
    files_ = std::make_unique<QTemporaryDir>();
    // These 7 bytes are the baseline of most tests. The "7" in the JSON rows of
    // ignoredRecords_data is this length.
    QVERIFY(writeFile(file("a.scp"), "linha\r\n"));
    // A freshly written file would be hashed whatever its stamp, and the tests that expect no
    // hashing would fail.
    QVERIFY(makeOld(file("a.scp")));
}

void TestPushRecord::keptAcrossRuns() {
    {
        // The inner scope matters: the record is saved at the latest when it is destroyed, so it
        // has to end before the second one reads the folder.
        PushRecord record(records_->path(), kKey);
        QCOMPARE(record.files(), qsizetype(0));
        record.note("a.scp", stampOf(file("a.scp")), contentHash("linha\r\n"));
    }
    PushRecord again(records_->path(), kKey);
    QCOMPARE(again.files(), qsizetype(1));
    QVERIFY(again.holds("a.scp", file("a.scp"), [&] { return hashOf(file("a.scp")); }));
    // The path is that of a.scp, whose bytes and time would match, so only the name that was never
    // noted can make this fail.
    QVERIFY(!again.holds("b.scp", file("a.scp"), [&] { return hashOf(file("a.scp")); }));
}

void TestPushRecord::sameSizeAndTimeIsNotHashedAgain() {
    PushRecord record(records_->path(), kKey);
    record.note("a.scp", stampOf(file("a.scp")), contentHash("linha\r\n"));
    // holds() takes the hash as a callback and calls it only if the stamp does not settle the
    // matter; counting the calls shows whether the file would have been read.
    int hashed = 0;
    QVERIFY(record.holds("a.scp", file("a.scp"), [&] {
        ++hashed;
        return hashOf(file("a.scp"));
    }));
    QCOMPARE(hashed, 0);
}

void TestPushRecord::newTimeSameBytesHolds() {
    {
        PushRecord record(records_->path(), kKey);
        record.note("a.scp", stampOf(file("a.scp")), contentHash("linha\r\n"));
    }
    // Sixty seconds differs from the hour set by init(), yet is old enough for the new time to be
    // trusted once it is noted.
    QVERIFY(makeOld(file("a.scp"), 60));
    int hashed = 0;
    const auto hashNow = [&] {
        ++hashed;
        return hashOf(file("a.scp"));
    };
    {
        PushRecord record(records_->path(), kKey);
        QVERIFY(record.holds("a.scp", file("a.scp"), hashNow));
        QCOMPARE(hashed, 1);
        // The new time is kept: the next check reads nothing, in this run or the next.
        QVERIFY(record.holds("a.scp", file("a.scp"), hashNow));
        QCOMPARE(hashed, 1);
    }
    // The count still being 1 after this shows that holds() itself updated the saved stamp, since
    // note() was not called again.
    PushRecord next(records_->path(), kKey);
    QVERIFY(next.holds("a.scp", file("a.scp"), hashNow));
    QCOMPARE(hashed, 1);
}

// The same time with another size is another file: read again, not taken on its time.
void TestPushRecord::sameTimeOtherSizeIsReadAgain() {
    PushRecord record(records_->path(), kKey);
    const FileStamp noted = stampOf(file("a.scp"));
    record.note("a.scp", noted, contentHash("linha\r\n"));
    // 18 bytes in place of 7, so once the time is put back the size is the only part of the stamp
    // that differs.
    QVERIFY(writeFile(file("a.scp"), "linha mais longa\r\n"));
    QVERIFY(giveBackTime(file("a.scp"), noted));
    // Checks the setup rather than the record: if the file system had not kept the time exactly,
    // the file would be read for its time and the test would prove nothing about size.
    QCOMPARE(stampOf(file("a.scp")).modifiedNs, noted.modifiedNs);
    QVERIFY(stampOf(file("a.scp")).size != noted.size);
    int hashed = 0;
    QVERIFY(!record.holds("a.scp", file("a.scp"), [&] {
        ++hashed;
        return hashOf(file("a.scp"));
    }));
    QCOMPARE(hashed, 1);
}

// An edit of the same length given back its old time (cp -p, touch -r, tar x) is taken on its
// time, unless every file is read.
void TestPushRecord::sameSizeAndTimeOtherBytesSeenWhenReadingEvery() {
    PushRecord record(records_->path(), kKey);
    const FileStamp noted = stampOf(file("a.scp"));
    record.note("a.scp", noted, contentHash("linha\r\n"));
    // Upper case keeps the length at 7 bytes, so with the time restored the stamp is identical and
    // only the bytes differ.
    QVERIFY(writeFile(file("a.scp"), "LINHA\r\n"));
    QVERIFY(giveBackTime(file("a.scp"), noted));
    QCOMPARE(stampOf(file("a.scp")).modifiedNs, noted.modifiedNs);
    QCOMPARE(stampOf(file("a.scp")).size, noted.size);
    const auto hashNow = [&] { return hashOf(file("a.scp")); };
    // Holds although the bytes differ, because the equal stamp is believed. The next line passes
    // true, which forces the hash and uncovers the edit.
    QVERIFY(record.holds("a.scp", file("a.scp"), hashNow));
    QVERIFY(!record.holds("a.scp", file("a.scp"), hashNow, true));
    // The bytes recorded, read again, still hold.
    QVERIFY(writeFile(file("a.scp"), "linha\r\n"));
    // Passes only if the failed check above left the recorded hash alone. Had it stored the hash
    // of the edited bytes, the original text would now count as changed.
    QVERIFY(record.holds("a.scp", file("a.scp"), hashNow, true));
}

void TestPushRecord::changedBytesDoNotHold() {
    PushRecord record(records_->path(), kKey);
    record.note("a.scp", stampOf(file("a.scp")), contentHash("linha\r\n"));
    QVERIFY(writeFile(file("a.scp"), "LINHA\r\n"));
    // The length is unchanged, so it is the new time that makes the record look at the bytes at
    // all.
    QVERIFY(makeOld(file("a.scp"), 60));
    QVERIFY(!record.holds("a.scp", file("a.scp"), [&] { return hashOf(file("a.scp")); }));
    // A hash that cannot be had counts as changed, never as a match.
    QVERIFY(!record.holds("a.scp", file("a.scp"), [] { return std::optional<QByteArray>(); }));
    // A noted file that has since vanished must not hold either.
    QFile::remove(file("a.scp"));
    QVERIFY(!record.holds("a.scp", file("a.scp"), [&] { return hashOf(file("a.scp")); }));
}

// A file written in the same tick as the record keeps its time: a time within two seconds of
// the note is not trusted.
void TestPushRecord::recentTimeIsHashedAgain_data() {
    QTest::addColumn<int>("secondsAgo");
    QTest::newRow("just written") << 0;
    // Leaves about a second between ageing the file and noting it before the time would pass the
    // two second limit.
    QTest::newRow("a second ago") << 1;
}

void TestPushRecord::recentTimeIsHashedAgain() {
    QFETCH(int, secondsAgo);
    QVERIFY(writeFile(file("new.scp"), "novo"));
    // For 0 the file keeps the time at which it was just written.
    if (secondsAgo > 0) {
        QVERIFY(makeOld(file("new.scp"), secondsAgo));
    }
    PushRecord record(records_->path(), kKey);
    record.note("new.scp", stampOf(file("new.scp")), contentHash("novo"));
    int hashed = 0;
    QVERIFY(record.holds("new.scp", file("new.scp"), [&] {
        ++hashed;
        return hashOf(file("new.scp"));
    }));
    // The file holds, but on its bytes: the stamp was equal and was still not enough.
    QCOMPARE(hashed, 1);
}

void TestPushRecord::ignoredRecords_data() {
    QTest::addColumn<QByteArray>("content");  // empty: no file at all
    QTest::addColumn<qint64>("size");         // > 0: a file of this many zero bytes instead
    QTest::addColumn<bool>("otherKey");       // a good record of another key put in its place
    QTest::newRow("missing") << QByteArray() << qint64(0) << false;
    // Cut off in the middle of a string, as a half written file would be.
    QTest::newRow("corrupt") << QByteArray("{\"key\":[\"http") << qint64(0) << false;
    QTest::newRow("not an object") << QByteArray("[1,2]") << qint64(0) << false;
    // The qint64 is needed for more than range: Qt Test wants each value to have exactly the type
    // of its column.
    QTest::newRow("oversized") << QByteArray() << qint64(65) * 1024 * 1024 << false;
    // The key is right and the entry differs from the good one in the next row only in its hash,
    // which is just two bytes in hex.
    QTest::newRow("damaged entry")
        << QByteArray(
               "{\"key\":[\"http://127.0.0.1:1/\",\"ana\",\"cast\",\"/v/Jogo\"],"
               "\"files\":{\"a.scp\":[\"7\",\"1\",\"00ff\"]}}")
        << qint64(0) << false;
    // Entries are read in name order: a good one first, then the damaged one.
    QTest::newRow("damaged entry after a good one")
        << QByteArray(
               "{\"key\":[\"http://127.0.0.1:1/\",\"ana\",\"cast\",\"/v/Jogo\"],"
               "\"files\":{\"a.scp\":[\"7\",\"1\",\"" +
               contentHash("linha\r\n").toHex() + "\"],\"b.scp\":[\"7\",\"x\",\"00ff\"]}}")
        << qint64(0) << false;
    QTest::newRow("another prefix") << QByteArray() << qint64(0) << true;
}

// Puts a bad file, or none, where the record for kKey belongs, then expects the record to open
// empty and without failing.
void TestPushRecord::ignoredRecords() {
    QFETCH(QByteArray, content);
    QFETCH(qint64, size);
    QFETCH(bool, otherKey);
    const QString path = recordPath(records_->path(), kKey);
    if (!content.isEmpty()) {
        QVERIFY(writeFile(path, content));
    }
    if (size > 0) {
        QFile big(path);
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(size));
    }
    if (otherKey) {
        PushKey other = kKey;
        other.prefix = "outr";
        {
            // Needs its own scope so that the file is written before it is copied. The copy then
            // has the name that belongs to kKey but the key of "outr" inside, so the name alone
            // must not be believed.
            PushRecord record(records_->path(), other);
            record.note("a.scp", stampOf(file("a.scp")), contentHash("linha\r\n"));
        }
        QVERIFY(QFile::copy(recordPath(records_->path(), other), path));
    }
    PushRecord record(records_->path(), kKey);
    // Zero is also expected in the row whose first entry is good: one damaged entry discards the
    // whole record, including what was read before it.
    QCOMPARE(record.files(), qsizetype(0));
    QVERIFY(!record.holds("a.scp", file("a.scp"), [&] { return hashOf(file("a.scp")); }));
}

void TestPushRecord::writtenWhileNoting() {
    const QString path = recordPath(records_->path(), kKey);
    PushRecord record(records_->path(), kKey);
    // The macro evaluates the whole comma expression on each try, so every try notes a new name
    // (f1.scp, f2.scp and so on) and then looks for the file, for up to ten seconds.
    int notes = 0;
    // Written while the record is still in use, not only when it ends.
    QTRY_VERIFY_WITH_TIMEOUT((record.note(QStringLiteral("f%1.scp").arg(++notes),
                                          stampOf(file("a.scp")), contentHash("linha\r\n")),
                              QFile::exists(path)),
                             10000);
    PushRecord reread(records_->path(), kKey);
    // The first record is still alive, so what is read here was written before its end. The exact
    // number is left open, as the latest notes may not be on disk yet.
    QVERIFY(reread.files() > 0);
}

void TestPushRecord::unwritableFolderIsNoError() {
    QVERIFY(writeFile(file("plain"), "not a folder"));
    {
        // The path is a plain file, so no record can be created beneath it. note(), save() and the
        // destructor must all get through that quietly.
        PushRecord record(file("plain"), kKey);
        record.note("a.scp", stampOf(file("a.scp")), contentHash("linha\r\n"));
        record.save();
    }
    PushRecord none({}, kKey);
    none.note("a.scp", stampOf(file("a.scp")), contentHash("linha\r\n"));
    // Without a folder the notes are still kept in memory and count for this run.
    QCOMPARE(none.files(), qsizetype(1));
}

void TestPushRecord::namesKeptWhateverTheyHold() {
    // The quote, backslash and tab need escaping in JSON, the accented and Japanese names need a
    // lossless encoding, and the slash must not be taken for a path of the record.
    const QStringList names{"aspas \".scp",
                            "barra \\ invertida.scp",
                            "tab\tnele.scp",
                            QStringLiteral("ação.scp"),
                            QStringLiteral("日本.png"),
                            "a/b.scp"};
    {
        PushRecord record(records_->path(), kKey);
        for (const QString& name : names) {
            record.note(name, stampOf(file("a.scp")), contentHash("linha\r\n"));
        }
    }
    PushRecord again(records_->path(), kKey);
    QCOMPARE(again.files(), names.size());
    for (const QString& name : names) {
        // The name is only the key of the entry; the path always supplies a.scp, so a failure here
        // means that the name did not survive the round trip.
        QVERIFY2(again.holds(name, file("a.scp"), [&] { return hashOf(file("a.scp")); }),
                 qPrintable(name));
    }
}

void TestPushRecord::forgetsFilesNoLongerThere() {
    {
        PushRecord record(records_->path(), kKey);
        for (const char* name : {"a.scp", "b.scp", "c.png"}) {
            record.note(name, stampOf(file("a.scp")), contentHash("linha\r\n"));
        }
        // novo.scp was never noted. Listing it must not add an entry, so the three noted files
        // become two, not three.
        record.keepOnly({"a.scp", "c.png", "novo.scp"});
        QCOMPARE(record.files(), qsizetype(2));
    }
    PushRecord again(records_->path(), kKey);
    QCOMPARE(again.files(), qsizetype(2));
    // The stamp of a.scp would match if the entry for b.scp were still there, so this shows that
    // the removal was saved too.
    QVERIFY(!again.holds("b.scp", file("a.scp"), [&] { return hashOf(file("a.scp")); }));
    QVERIFY(again.holds("c.png", file("a.scp"), [&] { return hashOf(file("a.scp")); }));
}

// Past the cap a new file is not noted, so it counts as changed; the noted ones still hold.
void TestPushRecord::newFilesPastTheCapNotNoted() {
    PushRecord record({}, kKey);
    const FileStamp stamp = stampOf(file("a.scp"));
    const QByteArray hash = contentHash("linha\r\n");
    for (qsizetype i = 0; i < PushRecord::kMaxEntries; ++i) {
        record.note(QString::number(i), stamp, hash);
    }
    // One name beyond the cap, after "0" up to kMaxEntries - 1 have filled the record: it is
    // dropped without an error.
    record.note(QStringLiteral("mais.scp"), stamp, hash);
    // A name already present is accepted at the cap, since it replaces its entry and the count
    // does not grow.
    record.note(QStringLiteral("0"), stamp, hash);
    QCOMPARE(record.files(), PushRecord::kMaxEntries);
    QVERIFY(!record.holds("mais.scp", file("a.scp"), [&] { return hashOf(file("a.scp")); }));
    QVERIFY(record.holds("0", file("a.scp"), [&] { return hashOf(file("a.scp")); }));
}

// The record names the user's files and holds their hashes: no other user may read it.
void TestPushRecord::onlyTheUserReadsIt() {
#ifdef Q_OS_WIN
    QSKIP("Windows keeps the user's data folder private by its own rights");
#endif
    // A folder that does not exist yet, so that the record has to create it. QTemporaryDir makes
    // its own folder private, and testing that one would say nothing about the record.
    const QString folder = records_->filePath(QStringLiteral("registros"));
    {
        PushRecord record(folder, kKey);
        record.note("a.scp", stampOf(file("a.scp")), contentHash("linha\r\n"));
    }
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
    // The mask strips the file type bits from st_mode and leaves the permissions: the owner alone
    // may list and enter the folder, and below, read and write the file.
    QCOMPARE(info.st_mode & 0777, 0700u);
    QCOMPARE(::stat(QFile::encodeName(recordPath(folder, kKey)).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0600u);
}

void TestPushRecord::mediaWithAnOddAnswerGoesAgain_data() {
    QTest::addColumn<QStringList>("answers");  // "file=answer" noted in order; none: a download's
    QTest::addColumn<QStringList>("goAgain");

    const QString a = QStringLiteral("a.png=Recebido a.png (120 bytes)");
    const QString b = QStringLiteral("b.wav=Recebido b.wav (99 bytes)");
    const QString c = QStringLiteral("c.gif=Recebido c.gif (7 bytes)");
    // Name and size differ in all three answers, yet none goes again: both have to be set aside
    // before answers are compared.
    QTest::newRow("all received alike") << QStringList{a, b, c} << QStringList{};
    QTest::newRow("its own name in another case")
        << QStringList{a, b, "c.gif=Recebido C.GIF (7 bytes)"} << QStringList{};
    QTest::newRow("one refused") << QStringList{a, "b.wav=Cota esgotada", c}
                                 << QStringList{"b.wav"};
    // The later note replaces the earlier one, so b.wav is judged by its last answer and the
    // refusal is forgotten.
    QTest::newRow("refused, then received")
        << QStringList{a, "b.wav=Cota esgotada", c, b} << QStringList{};
    // One against one: neither answer is the usual one, so neither can be trusted and both files
    // go.
    QTest::newRow("no answer more common: each goes")
        << QStringList{a, "b.wav=Cota esgotada"} << QStringList{"a.png", "b.wav"};
    // a.png neither goes again nor counts towards the usual answer; c.gif and d.jpg outnumber
    // b.wav by two to one.
    QTest::newRow("a downloaded file has no answer to compare")
        << QStringList{"a.png", "b.wav=Cota esgotada", c, "d.jpg=Recebido d.jpg (1 bytes)"}
        << QStringList{"b.wav"};
    QTest::newRow("texts carry no answer")
        << QStringList{"a.scp", "b.wav=Cota esgotada", c, a} << QStringList{"b.wav"};
}

// The service's answer to a media file is shown, never judged: the one answer unlike the
// others is taken for a refusal, and that file goes again whatever its bytes.
void TestPushRecord::mediaWithAnOddAnswerGoesAgain() {
    QFETCH(QStringList, answers);
    QFETCH(QStringList, goAgain);
    QStringList files;
    {
        PushRecord record(records_->path(), kKey);
        for (const QString& noted : answers) {
            const QString name = noted.section('=', 0, 0);
            QVERIFY(writeFile(file(name), "bytes"));
            QVERIFY(makeOld(file(name)));
            // Everything after the first '=' is the answer. An item without one, such as "a.scp",
            // gives an empty answer.
            record.note(name, stampOf(file(name)), contentHash("bytes"), noted.section('=', 1));
            // A file noted twice is listed once, in the order first seen; the comparison at the
            // end depends on that order.
            if (!files.contains(name)) {
                files << name;
            }
        }
    }
    // As saved and read back.
    PushRecord record(records_->path(), kKey);
    QStringList sent;
    for (const QString& name : files) {
        // Bytes and time are as noted for every file, so only the saved answer can turn one down.
        if (!record.holds(name, file(name), [&] { return hashOf(file(name)); })) {
            sent << name;
        }
    }
    QCOMPARE(sent, goAgain);
}

QTEST_GUILESS_MAIN(TestPushRecord)
#include "tst_pushrecord.moc"
