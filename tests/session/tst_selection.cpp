// The service adventure selection against a scripted service.
#include <QtTest>

#include "core/Failure.h"
#include "support/MirrorFixture.h"
#include "support/RequestBytes.h"

using Reply = ScriptedServer::Reply;

namespace {
// The scripts' names are appended to this directly in the expected targets, so the closing slash
// has to stay.
const QByteArray kRoot = "/velmora/zanpo/";

// Makes `line` both the sole catalogue entry and the picked one. Selecting without arguments needs
// the two together: noSelectedLine fills only the catalogue and gets a Failure.
void select(MirrorFixture& f, const QString& line) {
    f.state.catalogue = QStringList{line};
    f.form.picked = line;
}

// The four service counts: scripts, objects, pictures, sounds; "none" for one never written.
QStringList serverCounts(const MirrorFixture& f) {
    QStringList counts;
    for (FileKind kind :
         {FileKind::Scripts, FileKind::Objects, FileKind::Pictures, FileKind::Sounds}) {
        // `value` gives 0 for a missing key, so without `contains` a count never written would
        // look like a list that came back empty. The rows of listFailures depend on telling the
        // two apart.
        counts << (f.state.serverCounts.contains(kind)
                       ? QString::number(f.state.serverCounts.value(kind))
                       : QStringLiteral("none"));
    }
    return counts;
}
}  // namespace

// Each test queues its replies in the order the requests go out: scripts, objects, then the file
// list, which alone yields both pictures and sounds. A reply queued out of that order would be
// counted under the wrong kind.
class TestSelection : public QObject {
    Q_OBJECT
  private slots:
    void counts_data();
    void counts();
    void requestsUseTheSplitPrefix();
    void noSelectedLine();
    void listFailures_data();
    void listFailures();
    void noConnectionForTheFileList();
    void byRowOrPrefix_data();
    void byRowOrPrefix();
};

void TestSelection::counts_data() {
    QTest::addColumn<QByteArray>("scripts");
    QTest::addColumn<QByteArray>("objects");
    QTest::addColumn<QByteArray>("files");
    QTest::addColumn<QStringList>("counts");  // scripts, objects, pictures, sounds
    QTest::addColumn<int>("total");
    // The first line of a reply is not counted and a single closing break adds no name, so the
    // scripts come to 2 (a and b). j.exe is neither picture nor sound and stays out of the total:
    // 2 + 1 + 1 + 1 = 5.
    QTest::newRow("demo") << QByteArray("Ok\r\na\r\nb\r\n") << QByteArray("Ok\r\nx")
                          << QByteArray("Ok\r\nm.png\r\nt.ogg\r\nj.exe")
                          << QStringList{"2", "1", "1", "1"} << 5;
    QTest::newRow("empty replies count 0")
        << QByteArray() << QByteArray() << QByteArray() << QStringList{"0", "0", "0", "0"} << 0;
    // What the first line says makes no difference: "Erro" is passed over just as "Ok" is, and the
    // selection still completes.
    QTest::newRow("status lines only") << QByteArray("Ok") << QByteArray("Erro") << QByteArray("Ok")
                                       << QStringList{"0", "0", "0", "0"} << 0;
    // Only the last break is dropped. After "Ok" the scripts hold "a" and an empty line, which
    // counts as a name, giving 2. A.PNG adds no picture, since the ending is matched in lower case
    // here.
    QTest::newRow("two trailing breaks add a name")
        << QByteArray("Ok\r\na\r\n\r\n") << QByteArray("Ok\r\n") << QByteArray("Ok\r\nA.PNG")
        << QStringList{"2", "0", "0", "0"} << 2;
    // x.png.ogg counts once as a picture and once as a sound, so two names give 2 + 1 = 3. The
    // total is the sum of the counts, not the number of files listed.
    QTest::newRow("a line with a picture and a sound")
        << QByteArray("Ok") << QByteArray("Ok") << QByteArray("Ok\r\nx.png.ogg\r\ny.gif")
        << QStringList{"0", "0", "2", "1"} << 3;
}

void TestSelection::counts() {
    QFETCH(QByteArray, scripts);
    QFETCH(QByteArray, objects);
    QFETCH(QByteArray, files);
    QFETCH(QStringList, counts);
    QFETCH(int, total);
    MirrorFixture f;
    select(f, "Castelo|cast");
    f.server.enqueue(Reply::ok(scripts));
    f.server.enqueue(Reply::ok(objects));
    f.server.enqueue(Reply::ok(files));
    f.session.selectServerAdventure();
    QCOMPARE(serverCounts(f), counts);
    QCOMPARE(f.state.ServerTotal, total);
    QCOMPARE(f.form.view, View::Transfer);
    QCOMPARE(f.form.status, QStringLiteral("Adventure Velmora e espelho Trevanda!"));
    // With the connection up the lamp ends Maroon; noConnectionForTheFileList ends with it Lime.
    QCOMPARE(f.form.lamp(), Lamp::Maroon);
}

void TestSelection::requestsUseTheSplitPrefix() {
    MirrorFixture f;
    // The line is split at the bar and both halves lose their outer spaces and tabs, while the
    // spaces inside "Castelo Negro" and "c st" remain.
    select(f, " \tCastelo Negro | c st \t");
    for (int i = 0; i < 3; ++i) {
        f.server.enqueue(Reply::ok("Ok"));
    }
    // The password is read from the input when the selection runs, so "nova" must appear as Senha
    // in all three requests. byRowOrPrefix leaves the input alone and sees the fixture's "pw".
    f.form.inputs[Input::Password] = "nova";
    f.session.selectServerAdventure();
    QCOMPARE(f.state.serverName, std::optional<QString>(QStringLiteral("Castelo Negro")));
    QCOMPARE(f.state.serverPrefix, std::optional<QString>(QStringLiteral("c st")));
    const QList<ScriptedServer::Request> requests = f.server.requests();
    QCOMPARE(requests.size(), 3);
    int n = 0;
    for (const char* script : {"velLsScp.php", "velLsObj.php", "velLsArq.php"}) {
        QCOMPARE(requestTarget(requests.at(n++).bytes),
                 kRoot + script + "?Login=ana&Senha=nova&Pfx=c st");
    }
}

void TestSelection::noSelectedLine() {
    MirrorFixture f;
    f.state.catalogue = QStringList{"Castelo|cast"};
    f.form.picked.reset();
    QVERIFY_THROWS_EXCEPTION(Failure, f.session.selectServerAdventure());
    // The prefix is already taken from the catalogue when the missing pick raises the Failure, so
    // it is set even though no view was opened and no connection made.
    QCOMPARE(f.state.serverPrefix, std::optional<QString>(QStringLiteral("cast")));
    QVERIFY(!f.form.view);
    QCOMPARE(f.server.connectionCount(), 0);
}

void TestSelection::listFailures_data() {
    QTest::addColumn<int>("failing");  // which request fails: 1 scripts, 2 objects, 3 files
    QTest::addColumn<QStringList>("counts");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("message");
    const QString done = QStringLiteral("Adventure Velmora e espelho Trevanda!");
    // A failed scripts or objects list ends the selection at once: later kinds stay "none", the
    // total keeps what was counted so far, and the status text is left as it was.
    QTest::newRow("scripts") << 1 << QStringList{"none", "none", "none", "none"} << 0 << "antes";
    QTest::newRow("objects") << 2 << QStringList{"2", "none", "none", "none"} << 2 << "antes";
    // A failed file list does not end it: pictures and sounds are written as 0, the total is 2 + 1
    // = 3, and the closing status appears as after a success.
    QTest::newRow("files: counts nothing") << 3 << QStringList{"2", "1", "0", "0"} << 3 << done;
}

void TestSelection::listFailures() {
    QFETCH(int, failing);
    QFETCH(QStringList, counts);
    QFETCH(int, total);
    QFETCH(QString, message);
    MirrorFixture f;
    f.form.status = "antes";
    select(f, "Novo|nv");
    const QByteArray replies[] = {"Ok\r\na\r\nb", "Ok\r\no", "Ok\r\nm.png"};
    // Requests before the failing one get their normal reply and the failing one a 404. Nothing is
    // queued after it, because no request follows.
    for (int i = 1; i <= failing; ++i) {
        f.server.enqueue(i == failing
                             ? Reply::raw("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
                             : Reply::ok(replies[i - 1]));
    }
    if (failing < 3) {
        try {
            f.session.selectServerAdventure();
            QFAIL("no failure");
        } catch (const Failure& failure) {
            // The Failure carries the service's status line word for word.
            QCOMPARE(failure.text(), QStringLiteral("HTTP/1.1 404 Not Found"));
        }
    } else {
        const Selection selection = f.session.selectServerAdventure();
        // The window shows nothing of it; a caller hears the list could not be fetched.
        QCOMPARE(selection.outcome, Outcome::Unreachable);
        QCOMPARE(selection.message, QStringLiteral("Tente novamente!"));
    }
    QCOMPARE(f.state.serverName, std::optional<QString>(QStringLiteral("Novo")));
    QCOMPARE(f.state.serverPrefix, std::optional<QString>(QStringLiteral("nv")));
    // Name, prefix and view are the same in all three rows, even when the very first request
    // fails, so they are set before any list arrives.
    QCOMPARE(f.form.view, View::Transfer);
    QCOMPARE(serverCounts(f), counts);
    QCOMPARE(f.state.ServerTotal, total);
    QCOMPARE(f.form.status, message);
}

void TestSelection::noConnectionForTheFileList() {
    MirrorFixture f;
    select(f, "Castelo|cast");
    f.server.enqueue(Reply::ok("Ok\r\na"));
    f.server.enqueue(Reply::ok("Ok"));
    // Being marked as not connected stops only the file list: the scripts and objects requests
    // still go out, which is why two replies are queued and two requests expected.
    f.settings.setConnected(false);
    const Selection selection = f.session.selectServerAdventure();
    QCOMPARE(selection.outcome, Outcome::Unreachable);
    QCOMPARE(selection.message, QStringLiteral("Sem conexão!!!"));
    QCOMPARE(f.server.requests().size(), 2);
    QCOMPARE(f.state.serverCounts.value(FileKind::Pictures), 0);
    // Just the script "a" is counted; the message that takes the place of the file list in lsFiles
    // adds nothing.
    QCOMPARE(f.state.ServerTotal, 1);
    QCOMPARE(f.form.lamp(), Lamp::Lime);
    QCOMPARE(f.state.lsFiles, QStringList{"Sem conexão!!!"});
}

void TestSelection::byRowOrPrefix_data() {
    QTest::addColumn<QString>("prefix");  // empty: by row 1
    QTest::newRow("row") << QString();
    QTest::newRow("prefix") << "nv";
}

// The lists come back as the service gave them, first lines included and never examined, and
// the front end hears each one and each part of the state as it is written.
void TestSelection::byRowOrPrefix() {
    QFETCH(QString, prefix);
    MirrorFixture f;
    // Rows count from 0, so row 1 and prefix "nv" name the same entry and both data rows share one
    // set of expectations. Nothing is picked in the form, as neither way needs it.
    f.state.catalogue = QStringList{"Castelo|cast", "Novo|nv"};
    f.server.enqueue(Reply::ok("Lista\r\na"));
    f.server.enqueue(Reply::ok("Erro?\r\no\r\np"));
    // The first line here is empty but still takes the status line's place: it is kept in `media`
    // and not counted, leaving m.png as the one picture.
    f.server.enqueue(Reply::ok("\r\nm.png"));
    const Selection selection = prefix.isEmpty() ? f.session.selectServerAdventure(1)
                                                 : f.session.selectServerAdventure(prefix);
    QCOMPARE(selection.outcome, Outcome::Done);
    QCOMPARE(selection.scripts, (QStringList{"Lista", "a"}));
    QCOMPARE(selection.objects, (QStringList{"Erro?", "o", "p"}));
    QCOMPARE(selection.media, (QStringList{"", "m.png"}));
    QCOMPARE(f.form.lists.value(ServerList::Objects), selection.objects);
    QCOMPARE(f.state.serverPrefix, std::optional<QString>(QStringLiteral("nv")));
    QCOMPARE(serverCounts(f), (QStringList{"1", "2", "1", "0"}));
    QCOMPARE(f.form.changes, QList<StatePart>(4, StatePart::Server));
    QCOMPARE(requestTarget(f.server.requests().at(0).bytes),
             kRoot + "velLsScp.php?Login=ana&Senha=pw&Pfx=nv");

    // A prefix the account doesn't hold asks nothing and changes nothing.
    const Selection none = f.session.selectServerAdventure(QStringLiteral("zz"));
    QCOMPARE(none.outcome, Outcome::NotAsked);
    QCOMPARE(f.state.serverPrefix, std::optional<QString>(QStringLiteral("nv")));
    // Still the three requests of the first selection, so the unknown prefix was turned down from
    // the catalogue alone.
    QCOMPARE(f.server.requests().size(), 3);
}

QTEST_GUILESS_MAIN(TestSelection)
#include "tst_selection.moc"
