// With more than one job and the adventure known ahead, its three lists go as soon as the
// log-in is answered, each on a connection of its own, beside the account's list: the same
// requests as one at a time, sooner. One job sends them one after another, as the window does.
#include <QtTest>
#include <algorithm>

#include "session/Session.h"
#include "support/MirrorFixture.h"
#include "support/RequestBytes.h"

using Reply = ScriptedServer::Reply;

namespace {

const QByteArray kLogin =
    "Ok\r\nana\r\nAna\r\nana@example.test\r\n42\r\nv\r\n\r\n8\r\n9\r\n\r\n"
    "2027-01-01\r\n-\r\n";

// The service: the account holds "cast"; each list names what it lists.
ScriptedServer::Route service(int* failFirstScripts) {
    return [failFirstScripts](const QByteArray& request) {
        const QByteArray target = requestTarget(request);
        if (target.contains("velLog.php")) {
            return Reply::ok(kLogin);
        }
        if (target.contains("velList.php")) {
            return Reply::ok("Ok\r\nCastelo|cast");
        }
        if (target.contains("velLsScp.php")) {
            if (*failFirstScripts > 0) {
                --*failFirstScripts;
                return Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\nOk").closing();
            }
            return Reply::ok("Ok\r\na\r\nb");
        }
        if (target.contains("velLsObj.php")) {
            return Reply::ok("Ok\r\nx");
        }
        if (target.contains("velLsArq.php")) {
            return Reply::ok("Ok\r\nm.png\r\nt.ogg");
        }
        return Reply::ok("?");
    };
}

QStringList targetsOf(const QList<ScriptedServer::Request>& requests) {
    QStringList targets;
    for (const ScriptedServer::Request& request : requests) {
        targets << QString::fromLatin1(requestTarget(request.bytes));
    }
    return targets;
}

}  // namespace

class TestFetchAhead : public QObject {
    Q_OBJECT
  private slots:
    void listsComeBesideTheAccountsList_data();
    void listsComeBesideTheAccountsList();
    void anotherAdventureDropsWhatWentAhead();
};

void TestFetchAhead::listsComeBesideTheAccountsList_data() {
    QTest::addColumn<int>("jobs");
    QTest::addColumn<int>("failFirstScripts");  // the first script lists cut short
    QTest::addColumn<int>("mostWaiting");

    QTest::newRow("one at a time") << 1 << 0 << 1;
    QTest::newRow("four jobs") << 4 << 0 << 4;
    // The one sent ahead fails: asked again on the session's own connection.
    QTest::newRow("four jobs, the list sent ahead cut short") << 4 << 1 << 4;
}

void TestFetchAhead::listsComeBesideTheAccountsList() {
    QFETCH(int, jobs);
    QFETCH(int, failFirstScripts);
    QFETCH(int, mostWaiting);
    MirrorFixture f;
    int failures = failFirstScripts;
    f.server.setRoute(service(&failures));
    if (jobs > 1) {
        // The account's list and the three lists are answered only once all four wait at
        // once (or after the hold's deadline, which the test then sees).
        // A script list asked again comes alone.
        auto scriptLists = std::make_shared<int>(0);
        f.server.setGate(
            [scriptLists](const QByteArray& request) {
                const QByteArray target = requestTarget(request);
                if (target.contains("velLog.php")) {
                    return 1;
                }
                if (target.contains("velLsScp.php") && ++*scriptLists > 1) {
                    return 1;
                }
                return 4;
            },
            5000);
    }
    f.session.setJobs(jobs);
    f.session.expectAdventure(QStringLiteral("cast"));
    f.form.inputs[Input::Login] = QStringLiteral("ana");
    f.form.inputs[Input::Password] = QStringLiteral("pw");
    QCOMPARE(f.session.logIn().outcome, Outcome::Done);
    const Selection selection = f.session.selectServerAdventure(QStringLiteral("cast"));
    QCOMPARE(selection.outcome, Outcome::Done);
    QCOMPARE(selection.scripts, QStringList({"Ok", "a", "b"}));
    QCOMPARE(selection.objects, QStringList({"Ok", "x"}));
    QCOMPARE(selection.media, QStringList({"Ok", "m.png", "t.ogg"}));
    QCOMPARE(f.state.ServerTotal, 5);

    const QList<ScriptedServer::Request> requests = f.server.requests();
    for (const ScriptedServer::Request& request : requests) {
        QVERIFY2(!request.heldTooLong, request.bytes.constData());
    }
    QCOMPARE(f.server.mostWaiting(), mostWaiting);
    // The same requests, byte for byte, as one at a time sends in this order.
    const QString root = QStringLiteral("/velmora/zanpo/");
    const QString account = QStringLiteral("Login=ana&Senha=pw");
    QStringList expected{root + "velLog.php?" + account, root + "velList.php?" + account};
    for (const char* list : {"velLsScp.php", "velLsObj.php", "velLsArq.php"}) {
        expected << root + QLatin1String(list) + "?" + account + "&Pfx=cast";
    }
    QStringList targets = targetsOf(requests);
    if (failFirstScripts > 0) {
        QCOMPARE(targets.count(expected.at(2)), 2);
        targets.removeOne(expected.at(2));
    }
    if (jobs == 1) {
        QCOMPARE(targets, expected);
    } else {
        QCOMPARE(targets.first(), expected.first());
        std::sort(targets.begin(), targets.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(targets, expected);
    }
    QByteArray first;
    for (const ScriptedServer::Request& request : requests) {
        if (requestTarget(request.bytes).contains("velLsObj.php")) {
            first = request.bytes;
        }
    }
    QVERIFY(first.contains("\r\nHost: 127.0.0.1:"));
}

// The lists that went ahead are for an adventure the account doesn't hold: nothing of them
// is taken, and nothing waits for them.
void TestFetchAhead::anotherAdventureDropsWhatWentAhead() {
    MirrorFixture f;
    int failures = 0;
    f.server.setRoute(service(&failures));
    f.session.setJobs(4);
    f.session.expectAdventure(QStringLiteral("outr"));
    f.form.inputs[Input::Login] = QStringLiteral("ana");
    f.form.inputs[Input::Password] = QStringLiteral("pw");
    QCOMPARE(f.session.logIn().outcome, Outcome::Done);
    QCOMPARE(f.session.selectServerAdventure(QStringLiteral("outr")).outcome, Outcome::NotAsked);
    const Selection cast = f.session.selectServerAdventure(QStringLiteral("cast"));
    QCOMPARE(cast.outcome, Outcome::Done);
    QCOMPARE(cast.scripts, QStringList({"Ok", "a", "b"}));
    const QStringList targets = targetsOf(f.server.requests());
    QCOMPARE(targets.filter(QStringLiteral("Pfx=outr")).size(), 3);
    QCOMPARE(targets.filter(QStringLiteral("Pfx=cast")).size(), 3);
}

QTEST_GUILESS_MAIN(TestFetchAhead)
#include "tst_fetchahead.moc"
