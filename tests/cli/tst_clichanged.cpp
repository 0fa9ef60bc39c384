// integrador-cli upload --changed, the adventure a folder remembers, and login --remember,
// against a scripted service that counts what was sent.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include "settings/PasswordProtector.h"
#include "settings/SettingsFile.h"
#include "support/AdventureFolders.h"
#include "support/CliProcess.h"
#include "support/RequestBytes.h"
#include "support/ScriptedServer.h"

using Reply = ScriptedServer::Reply;

namespace {

// Twelve fields parted by CRLF, with no line break after the last. The first says the login was
// accepted, and the closing "-" leaves the account unblocked, so each run can go on to its real
// work.
const QByteArray kLoginReply = "Ok\r\nana\r\nAna\r\na@x\r\n42\r\nv\r\n-\r\n8\r\n9\r\n-\r\nz\r\n-";
// Every file of the folder, as the service is told of it: two scripts, an object, the
// definitions and a picture.
const QStringList kAll{"Scp=a", "Scp=d", "Obj=b", "def", "Arq=c.png"};

// What the service lists of the adventure.
struct Listed {
    // A status line, then one name a line. Scripts and objects are listed without their
    // extensions, so "a" stands for a.scp, while pictures keep theirs.
    QByteArray scripts = "Ok\r\na\r\nd";
    QByteArray objects = "Ok\r\nb";
    // e.png is made by a test later on.
    QByteArray media = "Ok\r\nc.png\r\ne.png";
};

// The service: its answers made from each request, whatever the order and the count.
void serve(ScriptedServer& server, const Listed& listed = {}) {
    // The lambda holds its own copy of `listed`, since the argument may be a temporary that is
    // gone before the first request. A test calls serve() again to change what is listed halfway
    // through.
    server.setRoute([listed](const QByteArray& request) {
        const QByteArray target = requestTarget(request);
        if (target.contains("velLog.php")) {
            return Reply::ok(kLoginReply);
        }
        // Both prefixes belong to the account, so an upload to "outr" is as valid as one to
        // "cast". The lists below are the same whichever prefix is asked for.
        if (target.contains("velList.php")) {
            return Reply::ok("Ok\r\nJogo|cast\r\nOutro|outr");
        }
        if (target.contains("velLsScp.php")) {
            return Reply::ok(listed.scripts);
        }
        if (target.contains("velLsObj.php")) {
            return Reply::ok(listed.objects);
        }
        if (target.contains("velLsArq.php")) {
            return Reply::ok(listed.media);
        }
        // A received picture is acknowledged with its own sentence. The other uploads fall through
        // to the plain "Ok" at the end.
        if (target.contains("velPtImg.php")) {
            return Reply::ok("Arquivo recebido");
        }
        return Reply::ok("Ok");
    });
}

// What the uploads from request `first` on sent: "def", or the item key and its value.
QStringList sentSince(const ScriptedServer& server, qsizetype first) {
    QStringList sent;
    const auto requests = server.requests();
    for (qsizetype i = first; i < requests.size(); ++i) {
        // Logins and lists are not POSTs, so skipping them leaves the uploads alone in the result,
        // in the order they arrived.
        if (!requests.at(i).bytes.startsWith("POST ")) {
            continue;
        }
        const QByteArray target = requestTarget(requests.at(i).bytes);
        // The item is the last parameter of the target: one ending in "&Scp=a" gives "Scp=a". The
        // definitions are recognised by their page instead and become "def".
        sent << (target.contains("velPtDef.php")
                     ? QStringLiteral("def")
                     : QString::fromLatin1(target.mid(target.lastIndexOf('&') + 1)));
    }
    return sent;
}

// Scripts, objects, the definitions, media: the upload's stage order.
bool inStageOrder(const QStringList& sent) {
    // Ranks run from 0 for scripts to 3 for whatever is none of the first three kinds. {"Scp=a",
    // "Arq=c.png"} ranks 0, 3 and passes; {"def", "Obj=b"} ranks 2, 1 and fails. Equal neighbours
    // pass, so order within a stage is left open, and an empty list passes too.
    const auto rank = [](const QString& item) {
        return item.startsWith("Scp") ? 0 : item.startsWith("Obj") ? 1 : item == "def" ? 2 : 3;
    };
    for (qsizetype i = 1; i < sent.size(); ++i) {
        if (rank(sent.at(i - 1)) > rank(sent.at(i))) {
            return false;
        }
    }
    return true;
}

// Works on its own copy, so the caller's list keeps the arrival order that inStageOrder() needs
// afterwards.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// The file must be open for its time to be set. ReadWrite keeps the contents, where WriteOnly
// alone would truncate them. It also creates a missing file, so a mistyped name would not fail
// here.
bool setModified(const QString& path, const QDateTime& when) {
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(when, QFileDevice::FileModificationTime);
}

}  // namespace

// Each test begins with a fresh service, a fresh Velmora folder and one adventure of five files.
// The usual pattern is a full upload, which leaves a record, then an edit on disk, then a second
// run whose requests are counted from a mark taken just before it. Because the record lives
// outside the process, separate runs of the program can build on each other.
class TestCliChanged : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void sendsOnlyWhatChanged_data();
    void sendsOnlyWhatChanged();
    void dryRunListsWhatWouldGo();
    void changedWithJobs();
    void changedWithOnlyIsWrongUsage();
    void folderRemembersItsAdventure();
    void rememberedPerLogin();
    void loginRememberThenNoPassword();
    void refusedLoginRemembersNothing();

  private:
    // Ends in a slash, so callers append a file name directly.
    QString folder(const QString& name) const { return velmora_->path() + '/' + name + '/'; }
    // Names both the adventure and the folder. Tests of what a folder remembers call cli_->run()
    // themselves to leave one of them out.
    CliRun upload(const QStringList& more = {}) const {
        return cli_->run(QStringList{"upload", "--adventure", "cast", "--folder", "Jogo"} + more);
    }

    std::unique_ptr<ScriptedServer> server_;
    std::unique_ptr<QTemporaryDir> velmora_;
    std::unique_ptr<CliProcess> cli_;
    // The modification time given to the adventure's files, kept so that a test can put it back
    // after rewriting one.
    QDateTime old_;
};

// The service comes first because the program is started with its root address. A failed check in
// here makes Qt Test skip the test function, so no test runs on a half-made folder.
void TestCliChanged::init() {
    server_ = std::make_unique<ScriptedServer>();
    serve(*server_);
    velmora_ = std::make_unique<QTemporaryDir>();
    cli_ = loggedInCli(server_->root(), velmora_->path());
    QVERIFY(makeEmptyAdventure(velmora_->path(), "Jogo"));
    QVERIFY(writeFile(folder("Jogo") + "Jogo.ini", "[jogo]\nnome=Jogo\n"));
    // Eight bytes, a length that matters: the "same size and time" rows replace it with another
    // text of eight bytes.
    QVERIFY(writeFile(folder("Jogo") + "a.scp", "linha a\n"));
    QVERIFY(writeFile(folder("Jogo") + "d.scp", "linha d\r\n"));
    QVERIFY(writeFile(folder("Jogo") + "b.obj", "objeto\r\n"));
    QVERIFY(writeFile(folder("Jogo") + "c.png", QByteArray("\x89PNG\r\n\x1a\n picture", 17)));
    // Old enough for the record to trust the files' times.
    old_ = QDateTime::currentDateTimeUtc().addSecs(-3600);
    // One shared time for all the files, set after the last write because writing would move it
    // again.
    for (const QString& file : filesIn(folder("Jogo"))) {
        QVERIFY(setModified(folder("Jogo") + file, old_));
    }
}

// The program's wrapper goes before the service and the folder it was given. The folder is last,
// as destroying a QTemporaryDir deletes the directory.
void TestCliChanged::cleanup() {
    cli_.reset();
    server_.reset();
    velmora_.reset();
}

// What differs between the full upload and the --changed run. Most values are an edit made between
// the two, but AnotherPrefix and AnotherService alter the first upload itself, so that the record
// left behind belongs to a different target.
enum class Change {
    Nothing,
    EditedScript,
    TouchedOnly,
    SameSizeAndTime,
    NewPicture,
    ChangedDefinitions,
    LostByTheService,
    AnotherPrefix,
    AnotherService,
    CorruptRecord,
};
// Lets a Change travel through the QVariant that Qt Test's data columns use.
Q_DECLARE_METATYPE(Change)

void TestCliChanged::sendsOnlyWhatChanged_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<int>("unchanged");
    QTest::addColumn<bool>("checksum");  // every file read, whatever its size and time
    QTest::newRow("nothing changed") << Change::Nothing << QStringList() << 5 << false;
    // In these rows the items sent and the unchanged count add up to the files in the folder: 1 +
    // 4 = 5 here, and 1 + 5 = 6 for the new picture.
    QTest::newRow("one edited script")
        << Change::EditedScript << QStringList{"Scp=a"} << 4 << false;
    // The new time alone settles nothing, so the contents decide, and the file still counts as
    // unchanged.
    QTest::newRow("a new time, the same bytes")
        << Change::TouchedOnly << QStringList() << 5 << false;
    // Its size and time are those recorded: it is not read again.
    QTest::newRow("same size and time") << Change::SameSizeAndTime << QStringList() << 5 << false;
    QTest::newRow("a new picture") << Change::NewPicture << QStringList{"Arq=e.png"} << 5 << false;
    QTest::newRow("changed definitions")
        << Change::ChangedDefinitions << QStringList{"def"} << 4 << false;
    // The local file matches its record, yet the service no longer lists it. A matching record is
    // therefore not enough to skip a file.
    QTest::newRow("lost by the service")
        << Change::LostByTheService << QStringList{"Arq=c.png"} << 4 << false;
    // A record counts for one prefix at one service. With another target everything goes again,
    // although the service lists the same names.
    QTest::newRow("record for another prefix") << Change::AnotherPrefix << kAll << 0 << false;
    QTest::newRow("record for another service") << Change::AnotherService << kAll << 0 << false;
    // The same edit that goes unseen above is found once --checksum has the contents read.
    QTest::newRow("same size and time, every file read")
        << Change::SameSizeAndTime << QStringList{"Scp=a"} << 4 << true;
    QTest::newRow("nothing changed, every file read")
        << Change::Nothing << QStringList() << 5 << true;
    // An unreadable record is treated like none at all: the run still succeeds and sends all five.
    QTest::newRow("corrupt record") << Change::CorruptRecord << kAll << 0 << false;
}

void TestCliChanged::sendsOnlyWhatChanged() {
    QFETCH(Change, change);
    QFETCH(QStringList, sent);
    QFETCH(int, unchanged);
    QFETCH(bool, checksum);
    const QString jogo = folder("Jogo");

    // Made for each row, though only AnotherService sends to it. It has to live until that first
    // upload has been checked.
    ScriptedServer other;
    serve(other);
    QStringList first{"upload", "--adventure", "cast", "--folder", "Jogo"};
    if (change == Change::AnotherPrefix) {
        // Index 2 is the value after "--adventure" in the list above.
        first[2] = "outr";
    }
    if (change == Change::AnotherService) {
        // The option on the command line wins over the root the wrapper was made with; the
        // comparison below finds the uploads at `other`.
        first << "--site-root" << other.root();
    }
    const CliRun full = cli_->run(first);
    QCOMPARE(full.exitCode, 0);
    // Without --changed all five items go, and this run writes the record that the next one is
    // measured against. Both sides are sorted because order within a stage is not fixed here.
    QCOMPARE(sorted(sentSince(change == Change::AnotherService ? other : *server_, 0)),
             sorted(kAll));

    switch (change) {
        case Change::EditedScript:
            // Fifteen bytes instead of eight, so the size alone gives the edit away.
            QVERIFY(writeFile(jogo + "a.scp", "linha A mudada\n"));
            break;
        case Change::TouchedOnly:
            // A minute later than recorded but still far in the past.
            QVERIFY(setModified(jogo + "a.scp", old_.addSecs(60)));
            break;
        case Change::SameSizeAndTime:
            QVERIFY(writeFile(jogo + "a.scp", "linha A\n"));
            // Writing has just given the file the current time. Putting old_ back leaves eight
            // bytes and the recorded time, with only the contents different.
            QVERIFY(setModified(jogo + "a.scp", old_));
            break;
        case Change::NewPicture:
            QVERIFY(writeFile(jogo + "e.png", "nova"));
            break;
        case Change::ChangedDefinitions:
            QVERIFY(writeFile(jogo + "Jogo.ini", "[jogo]\nnome=Outro Jogo\n"));
            break;
        case Change::LostByTheService: {
            Listed listed;
            // A status line with no names: the service has no pictures, while scripts and objects
            // keep their defaults.
            listed.media = "Ok";
            serve(*server_, listed);
            break;
        }
        case Change::CorruptRecord: {
            const QString records = cli_->dataHome() + "/integrador/push-records/";
            // Only this test's records: on Windows the folder is the user's own.
            const QByteArray ours = QDir(velmora_->path()).dirName().toUtf8();
            QStringList written;
            // A record is taken as this test's own when it mentions the temporary folder's name,
            // which is unique to the run.
            for (const QString& record : QDir(records).entryList({"*.json"}, QDir::Files)) {
                QFile file(records + record);
                if (file.open(QIODevice::ReadOnly) && file.readAll().contains(ours)) {
                    written << record;
                }
            }
            // Stops here if no record was found, rather than going on with nothing corrupted.
            QVERIFY(!written.isEmpty());
            for (const QString& record : written) {
                // JSON cut off inside a string, with its array and object still open, so it cannot
                // be parsed.
                QVERIFY(writeFile(records + record, "{\"key\": [\"http:"));
            }
            break;
        }
        case Change::Nothing:
        case Change::AnotherPrefix:
        case Change::AnotherService:
            break;
    }

    // The mark between the two runs: uploads are counted from this request on, leaving out those
    // of the full upload.
    const qsizetype before = server_->requests().size();
    const CliRun run =
        upload(checksum ? QStringList{"--changed", "--checksum"} : QStringList{"--changed"});
    QCOMPARE(run.exitCode, 0);
    const QStringList went = sentSince(*server_, before);
    QCOMPARE(sorted(went), sorted(sent));
    // Checked on the unsorted list, since the sorted comparison above says nothing about order.
    QVERIFY(inStageOrder(went));
    QVERIFY2(run.outText().contains(
                 QStringLiteral("%1 arquivo(s) sem mudança, não enviado(s).").arg(unchanged)),
             qPrintable(run.outText()));

    // What went is recorded: a second run, the service listing everything, sends nothing.
    serve(*server_);
    const qsizetype again = server_->requests().size();
    // Runs without --checksum even in the rows that used it. The default lists are back, because a
    // picture still missing from them would rightly be sent again.
    const CliRun second = upload({"--changed"});
    QCOMPARE(second.exitCode, 0);
    QCOMPARE(sentSince(*server_, again), QStringList());
}

void TestCliChanged::dryRunListsWhatWouldGo() {
    // The full upload provides the record; without it the dry run would list the whole folder.
    QCOMPARE(upload().exitCode, 0);
    QVERIFY(writeFile(folder("Jogo") + "d.scp", "linha D mudada\r\n"));
    QVERIFY(writeFile(folder("Jogo") + "f.jpg", "foto"));
    const qsizetype before = server_->requests().size();
    const CliRun run = upload({"--changed", "--dry-run"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(sentSince(*server_, before), QStringList());
    // The whole output is compared, so an extra line would fail. "linha D mudada" is 14 characters
    // and CRLF makes 16 bytes; "foto" is 4. The four unchanged files are a.scp, b.obj, c.png and
    // Jogo.ini.
    QCOMPARE(run.outText(), QStringLiteral("enviaria script d.scp (16 bytes)\n"
                                           "enviaria mídia f.jpg (4 bytes)\n"
                                           "4 arquivo(s) sem mudança, não enviado(s).\n"));
}

void TestCliChanged::changedWithJobs() {
    QCOMPARE(upload({"--jobs", "4"}).exitCode, 0);
    QVERIFY(writeFile(folder("Jogo") + "a.scp", "linha A mudada\n"));
    QVERIFY(writeFile(folder("Jogo") + "c.png", "outra imagem"));
    const qsizetype before = server_->requests().size();
    const CliRun run = upload({"--changed", "--jobs", "4"});
    QCOMPARE(run.exitCode, 0);
    // Compared unsorted on purpose: with one script and one picture the stage order fixes the
    // sequence, even with four jobs at once.
    QCOMPARE(sentSince(*server_, before), (QStringList{"Scp=a", "Arq=c.png"}));
    QVERIFY2(run.outText().contains("3 arquivo(s) sem mudança"), qPrintable(run.outText()));

    // For scripts the count is an event among the others, and stdout holds nothing else.
    QVERIFY(writeFile(folder("Jogo") + "d.scp", "linha D mudada\r\n"));
    // The run before recorded a.scp and c.png as sent, so d.scp is the one change left and four
    // files remain unchanged.
    const CliRun json = upload({"--changed", "--json"});
    QCOMPARE(json.exitCode, 0);
    const QStringList lines = json.outText().split('\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.contains(R"({"event":"unchanged","files":4})"), qPrintable(json.outText()));
    for (const QString& line : lines) {
        QVERIFY2(QJsonDocument::fromJson(line.toUtf8()).isObject(), qPrintable(line));
    }
    // The end event closes the stream and carries the exit status, so a reader knows the output is
    // complete.
    QVERIFY2(lines.last().startsWith(R"({"event":"end","exit":0)"), qPrintable(lines.last()));
}

void TestCliChanged::changedWithOnlyIsWrongUsage() {
    const CliRun run = upload({"--changed", "--only", "a.scp"});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.errText().contains("--changed e --only não vão juntos."),
             qPrintable(run.errText()));
    const CliRun checksum = upload({"--checksum"});
    QCOMPARE(checksum.exitCode, 2);
    QVERIFY2(checksum.errText().contains("--checksum vai com --changed."),
             qPrintable(checksum.errText()));
    // Covers both runs above: a wrong combination of options is refused before anything is asked
    // of the service.
    QCOMPARE(server_->connectionCount(), 0);
}

void TestCliChanged::folderRemembersItsAdventure() {
    // A second wrapper whose folder is the adventure itself. The XDG variables lead it to the data
    // kept under the Velmora folder, so it finds what cli_ remembered.
    CliProcess inside(server_->root(), folder("Jogo"));
    inside.setEnv("TREVANDA_LOGIN", "ana");
    inside.setEnv("TREVANDA_PASSWORD", "pw");
    inside.setEnv("XDG_DATA_HOME", velmora_->path() + "/.local/share");
    inside.setEnv("XDG_CONFIG_HOME", velmora_->path() + "/.config");

    // Nothing remembered yet: neither the folder's adventure nor the folder one is in.
    const CliRun unknown = cli_->run({"upload", "--folder", "Jogo"});
    QCOMPARE(unknown.exitCode, 2);
    QVERIFY2(unknown.errText().contains("--adventure PREFIXO"), qPrintable(unknown.errText()));
    const CliRun notYet = inside.run({"upload", "--adventure", "cast"});
    QCOMPARE(notYet.exitCode, 2);
    QVERIFY2(notYet.errText().contains("--folder PASTA"), qPrintable(notYet.errText()));
    QCOMPARE(server_->connectionCount(), 0);

    // Names adventure and folder together, and so creates the memory that the following runs rely
    // on.
    QCOMPARE(upload().exitCode, 0);
    QVERIFY(writeFile(folder("Jogo") + "a.scp", "linha A mudada\n"));
    qsizetype before = server_->requests().size();
    const CliRun byFolder = cli_->run({"upload", "--folder", "Jogo", "--changed"});
    QCOMPARE(byFolder.exitCode, 0);
    QCOMPARE(sentSince(*server_, before), QStringList{"Scp=a"});
    // Shows that the recalled prefix reached the service, beyond the run merely succeeding.
    QVERIFY(requestTarget(server_->requests().last().bytes).contains("Pfx=cast"));

    // Inside the adventure folder: the folder is that one, the Velmora folder the one above.
    QVERIFY(writeFile(folder("Jogo") + "b.obj", "objeto mudado\r\n"));
    before = server_->requests().size();
    // Neither folder nor adventure is given; both come from where the program runs.
    const CliRun here = inside.run({"upload", "--changed"});
    QCOMPARE(here.exitCode, 0);
    QCOMPARE(sentSince(*server_, before), QStringList{"Obj=b"});
    // A Velmora folder named on the command line is taken as it is, even when it looks like an
    // adventure folder that remembers its adventure.
    const CliRun named = cli_->run({"upload", "--changed", "--velmora", folder("Jogo")});
    QCOMPARE(named.exitCode, 2);
    QVERIFY2(named.errText().contains("--folder PASTA"), qPrintable(named.errText()));

    const CliRun status = inside.run({"status"});
    QCOMPARE(status.exitCode, 0);
    // The later runs sent one file each, yet the record still holds all five: a partial upload
    // updates it and does not replace it.
    QVERIFY2(
        status.outText().contains("Lembrado para a pasta: cast; registro de envio: 5 arquivo(s)"),
        qPrintable(status.outText()));

    // Another adventure named for the folder is remembered from then on.
    QCOMPARE(cli_->run({"status", "--adventure", "outr", "--folder", "Jogo"}).exitCode, 0);
    before = server_->requests().size();
    // A dry run is enough, since it still asks for the lists, and their targets show which prefix
    // was recalled.
    QCOMPARE(inside.run({"upload", "--changed", "--dry-run"}).exitCode, 0);
    // Its three lists, which may come in any order beside the account's.
    const QList<ScriptedServer::Request> requests = server_->requests();
    int lists = 0;
    for (qsizetype i = before; i < requests.size(); ++i) {
        const QByteArray target = requestTarget(requests.at(i).bytes);
        // Matches velLsScp, velLsObj and velLsArq, but not the account's velList. Counting to
        // three keeps the loop from passing with no match at all.
        if (target.contains("velLs")) {
            QVERIFY2(target.contains("Pfx=outr"), target.constData());
            ++lists;
        }
    }
    QCOMPARE(lists, 3);
}

// The memory belongs to the login as well as the folder: after ana's upload, bia must still name
// the adventure.
void TestCliChanged::rememberedPerLogin() {
    QCOMPARE(upload().exitCode, 0);
    cli_->setEnv("TREVANDA_LOGIN", "bia");
    const CliRun other = cli_->run({"upload", "--folder", "Jogo"});
    QCOMPARE(other.exitCode, 2);
    QVERIFY2(other.errText().contains("--adventure PREFIXO"), qPrintable(other.errText()));
}

void TestCliChanged::loginRememberThenNoPassword() {
    const CliRun remember = cli_->run({"login", "--remember"});
    QCOMPARE(remember.exitCode, 0);
    const QString settingsPath = velmora_->path() + "/integrador.ini";
    // Splitting at the line feed leaves the carriage return on each line, hence "*\r" below. Index
    // 3 is the password and index 4 the remember mark.
    const QList<QByteArray> lines = readFile(settingsPath).split('\n');
    QVERIFY(lines.size() >= 5);
    QVERIFY2(lines.at(3).startsWith(PasswordProtector::marker), lines.at(3).constData());
    // Looks for the password as it would stand at the end of a plain line.
    QVERIFY(!lines.at(3).contains("pw\r"));
    QCOMPARE(lines.at(4), QByteArray("*\r"));

    // The window's own reading of its settings finds the password remembered.
    PasswordProtector protector(velmora_->path() + "/.config/integrador/password.key");
    SettingsFile settings(settingsPath, protector);
    LoginFields fields;
    QVERIFY(settings.readOnly(fields));
    QCOMPARE(fields.login, QStringLiteral("ana"));
    QVERIFY(fields.remember);
    QCOMPARE(fields.password, QStringLiteral("pw"));

    // With the variable gone, the settings file is the remaining source of the password.
    cli_->unsetEnv("TREVANDA_PASSWORD");
    const qsizetype before = server_->requests().size();
    const CliRun later = cli_->run({"login"});
    QCOMPARE(later.exitCode, 0);
    // The first request after the mark is the login, and it carries the password as typed, not its
    // stored form.
    QVERIFY(requestTarget(server_->requests().at(before).bytes).contains("Senha=pw"));
}

void TestCliChanged::refusedLoginRemembersNothing() {
    // Replaces the route from init(), so the login itself is refused.
    server_->setRoute([](const QByteArray&) { return Reply::ok("Senha incorreta"); });
    const CliRun remember = cli_->run({"login", "--remember"});
    QVERIFY(remember.exitCode != 0);
    // init() writes no settings file, so one found here would have come from the refused login.
    QVERIFY(!QFile::exists(velmora_->path() + "/integrador.ini"));
}

// No window is needed, so the tests run on a QCoreApplication. The .moc include below is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCliChanged)
#include "tst_clichanged.moc"
