// The demo adventure generator: layout, file formats, determinism.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

// Runs the demo generator as a separate process and checks what it leaves on disk: file counts,
// line breaks, signatures and sizes, equal output for equal seeds, and refusal of bad arguments.
// The tests work in fresh temporary directories, where the adventure name becomes a folder.
// runDemo returns the program's exit code, or -1 when it fails to start, crashes or runs past a
// minute, so a test can tell a deliberate refusal from a breakdown. digests reduces a folder to a
// map, so two runs compare with one test.
int runDemo(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(VELMORA_DEMO_BIN), args);
    if (!process.waitForFinished(60000)) {
        process.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while it
        // still runs.
        process.waitForFinished(5000);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// A file that can't be opened reads as empty, the same as an empty one; callers see it only
// through their checks on the content.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// name -> digest of every file in the folder
QMap<QString, QByteArray> digests(const QString& folder) {
    // The map is keyed by file name, so two are equal only if both the names and the contents
    // agree, whatever order the folder lists them in.
    QMap<QString, QByteArray> map;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) {
        map.insert(info.fileName(),
                   QCryptographicHash::hash(readAll(info.filePath()), QCryptographicHash::Sha256));
    }
    return map;
}

}  // namespace

class TestVelmoraDemo : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        QVERIFY2(QFileInfo(VELMORA_DEMO_BIN).isExecutable(), "build the velmora-demo target first");
    }

    void layout_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("scripts");
        QTest::addColumn<int>("objects");
        QTest::addColumn<int>("pictures");
        QTest::addColumn<int>("sounds");
        // No options are passed, so these counts pin the program's own defaults; deterministic()
        // relies on the 2 objects.
        QTest::newRow("defaults") << QStringList{} << 3 << 2 << 1 << 1;
        QTest::newRow("larger") << QStringList{"--scripts",     "40",  "--objects", "7",
                                               "--pictures",    "6",   "--sounds",  "5",
                                               "--sound-bytes", "1000"}
                                << 40 << 7 << 6 << 5;
        QTest::newRow("nothing but definitions")
            << QStringList{"--scripts", "0", "--objects", "0", "--pictures", "0", "--sounds", "0"}
            << 0 << 0 << 0 << 0;
    }
    void layout() {
        QFETCH(QStringList, options);
        QFETCH(int, scripts);
        QFETCH(int, objects);
        QFETCH(int, pictures);
        QFETCH(int, sounds);
        QTemporaryDir dir;
        QCOMPARE(runDemo(QStringList{dir.path(), "Castelo"} + options), 0);
        const QDir folder(dir.filePath("Castelo"));
        QCOMPARE(folder.entryList({"*.scp"}, QDir::Files).size(), scripts);
        QCOMPARE(folder.entryList({"*.obj"}, QDir::Files).size(), objects);
        // The extensions are counted together because the pictures asked for are spread over
        // several formats.
        QCOMPARE(folder.entryList({"*.png", "*.jpg", "*.gif"}, QDir::Files).size(), pictures);
        QCOMPARE(folder.entryList({"*.wav", "*.ogg", "*.mp3"}, QDir::Files).size(), sounds);
        QVERIFY(QFileInfo(folder.filePath("Castelo.ini")).size() > 0);

        // text files: CR LF breaks only, Windows-1252 letters present somewhere
        QByteArray allText = readAll(folder.filePath("Castelo.ini"));
        for (const QString& name : folder.entryList({"*.scp", "*.obj"}, QDir::Files)) {
            const QByteArray text = readAll(folder.filePath(name));
            QVERIFY(!text.isEmpty());
            // Equal counts mean that each LF follows a CR: "a\r\nb\n" would give 2 against 1.
            QCOMPARE(text.count('\n'), text.count("\r\n"));
            QVERIFY(text.endsWith("\r\n"));
            allText += text;
        }
        // These are ã, ç and ê as single Windows-1252 bytes. In UTF-8 the same letters are C3 A3,
        // C3 A7 and C3 AA, which hold none of the three values.
        QVERIFY(allText.contains('\xe3') || allText.contains('\xe7') || allText.contains('\xea'));

        // the stand-in game is an executable that ends well with no display
        const QString exe = folder.filePath("Castelo.exe");
        // This is mode 0755. Qt reports the owner's rights and the current user's rights as
        // separate flags, and the user running the test owns the file, so both sets are expected.
        QCOMPARE(QFileInfo(exe).permissions() & 0x7777,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                     QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser |
                     QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                     QFileDevice::ExeOther);
        QProcess game;
        QProcessEnvironment env;
        // The environment holds PATH alone, so the program inherits no display variable from the
        // session running the test.
        env.insert("PATH", "/usr/bin:/bin");
        game.setProcessEnvironment(env);
        game.start(exe, {});
        QVERIFY(game.waitForFinished(20000));
        QCOMPARE(game.exitCode(), 0);
        QVERIFY(game.readAllStandardOutput().contains("Castelo"));
    }

    void formats() {
        QTemporaryDir dir;
        // Formats go by file number (1 PNG, 2 JPEG, 3 GIF, and likewise WAV, OGG, MP3), so three
        // of each are needed to see them all.
        QCOMPARE(runDemo({dir.path(), "Fmt", "--pictures", "3", "--sounds", "3", "--sound-bytes",
                          "5000", "--picture-bytes", "20000"}),
                 0);
        const QDir folder(dir.filePath("Fmt"));
        QVERIFY(readAll(folder.filePath("cena001.png")).startsWith("\x89PNG\r\n\x1a\n"));
        QVERIFY(readAll(folder.filePath("cena002.jpg")).startsWith("\xff\xd8\xff"));
        const QByteArray gif = readAll(folder.filePath("cena003.gif"));
        QVERIFY(gif.startsWith("GIF89a"));
        // A semicolon, 0x3B, is the GIF trailer, so this also catches a file cut short.
        QVERIFY(gif.endsWith(';'));
        // a noise picture comes near its byte goal
        for (const char* name : {"cena001.png", "cena003.gif"}) {
            const qint64 size = QFileInfo(folder.filePath(name)).size();
            // The goal is 20000 bytes; anything between half and double that passes.
            QVERIFY2(size > 10000 && size < 40000, name);
        }
        const QByteArray wav = readAll(folder.filePath("som001.wav"));
        QCOMPARE(wav.size(), 5000);
        QVERIFY(wav.startsWith("RIFF"));
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        // The RIFF size leaves out its own 8-byte chunk header: 5000 - 8 = 4992.
        QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 4), quint32(5000 - 8));
        QCOMPARE(wav.mid(36, 4), QByteArray("data"));
        // The samples follow a 44-byte header: 12 for RIFF and WAVE, 24 for the format chunk, 8
        // for the data chunk's head. That leaves 4956.
        QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 40), quint32(5000 - 44));
        QCOMPARE(QFileInfo(folder.filePath("som002.ogg")).size(), 5000);
        QCOMPARE(QFileInfo(folder.filePath("som003.mp3")).size(), 5000);
    }

    void deterministic() {
        QTemporaryDir a, b, c;
        const QStringList options = {"--scripts", "5", "--pictures", "3", "--sounds", "3"};
        // All three runs use the same name, since it also names files and a different one would
        // change the digests by itself.
        QCOMPARE(runDemo(QStringList{a.path(), "D", "--seed", "7"} + options), 0);
        QCOMPARE(runDemo(QStringList{b.path(), "D", "--seed", "7"} + options), 0);
        QCOMPARE(runDemo(QStringList{c.path(), "D", "--seed", "8"} + options), 0);
        const auto first = digests(a.filePath("D"));
        // 5 scripts, the 2 default objects, 3 pictures, 3 sounds, then the .ini and the .exe: 15
        // files.
        QCOMPARE(first.size(), 5 + 2 + 3 + 3 + 2);
        QCOMPARE(digests(b.filePath("D")), first);
        QVERIFY(digests(c.filePath("D")) != first);
    }

    void refusesBadArguments_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no name") << QStringList{"dir"};
        QTest::newRow("name with slash") << QStringList{"dir", "a/b"};
        // Joined to the target directory, this name would lead to its parent, outside the place
        // asked for.
        QTest::newRow("dot dot") << QStringList{"dir", ".."};
        QTest::newRow("unknown option") << QStringList{"dir", "A", "--colour", "3"};
        QTest::newRow("negative count") << QStringList{"dir", "A", "--scripts", "-1"};
        QTest::newRow("count not a number") << QStringList{"dir", "A", "--scripts", "x"};
    }
    void refusesBadArguments() {
        QFETCH(QStringList, args);
        QTemporaryDir dir;
        // Only the first argument is moved under the temporary directory. That path doesn't exist
        // yet, so even creating it before the refusal would fail the emptiness check.
        args[0] = dir.filePath(args[0]);
        QCOMPARE(runDemo(args), 2);
        QVERIFY(QDir(dir.path()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestVelmoraDemo)
#include "tst_velmorademo.moc"
