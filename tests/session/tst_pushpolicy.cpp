// When the watch sends what, on a clock of the test's own: each row a short story of the
// folder's notices and what the policy must make of them.
//
// A story is one step a line:
//   "follow a b"                 the files the folder holds at the start
//   "@T made|written|closed|removed FILE"   a notice at T ms
//   "@T take -> a b | x"         what goes at T, and after "|" what is reported deleted
//   "@T unreachable -> W"        the service was not reached at T; the next try waits W ms
//   "@T answered"                the service answered
//   "@T putback a b"             files taken that did not go
//   "next -> T"                  when something is due next (-1: nothing waits for time)
//   "changed FILE -> T"          when a waiting file last changed (-1: it does not wait)
#include <QtTest>

#include "session/PushPolicy.h"

namespace {

// "@T rest" split into T and rest; T is 0 without "@".
std::pair<qint64, QString> timed(const QString& step) {
    if (!step.startsWith(u'@')) {
        return {0, step};
    }
    const qsizetype space = step.indexOf(u' ');
    return {step.mid(1, space - 1).toLongLong(), step.mid(space + 1)};
}

QStringList words(const QString& text) {
    return text.split(u' ', Qt::SkipEmptyParts);
}

// Runs `story` on `policy`; the first step whose outcome differs is the failure.
void play(PushPolicy& policy, const QStringList& story) {
    for (const QString& line : story) {
        const qsizetype arrow = line.indexOf(QStringLiteral(" -> "));
        const QString step = arrow < 0 ? line : line.left(arrow);
        const QString expected = arrow < 0 ? QString() : line.mid(arrow + 4);
        const auto [now, action] = timed(step);
        const QStringList parts = words(action);
        const QString verb = parts.value(0);
        const QStringList files = parts.mid(1);
        const QByteArray where = line.toUtf8();
        if (verb == u"follow") {
            policy.follow(files);
        } else if (verb == u"made") {
            policy.made(files.value(0), now);
        } else if (verb == u"written") {
            policy.written(files.value(0), now);
        } else if (verb == u"closed") {
            policy.closed(files.value(0), now);
        } else if (verb == u"removed") {
            policy.removed(files.value(0), now);
        } else if (verb == u"take") {
            const PushPolicy::Due due = policy.take(now);
            const QString got =
                (due.send.join(u' ') + QStringLiteral(" | ") + due.deleted.join(u' ')).trimmed();
            QString want = expected.contains(u'|') ? expected : expected + QStringLiteral(" |");
            QVERIFY2(got == want.trimmed(), where + " gave: " + got.toUtf8());
        } else if (verb == u"unreachable") {
            QVERIFY2(QString::number(policy.unreachable(now)) == expected, where.constData());
        } else if (verb == u"answered") {
            policy.answered();
        } else if (verb == u"putback") {
            policy.putBack(files, now);
        } else if (verb == u"next") {
            QVERIFY2(QString::number(policy.nextAt()) == expected,
                     where + " gave: " + QByteArray::number(policy.nextAt()));
        } else if (verb == u"changed") {
            QVERIFY2(QString::number(policy.changedAt(files.value(0))) == expected,
                     where + " gave: " + QByteArray::number(policy.changedAt(files.value(0))));
        } else {
            QFAIL("unknown step: " + where);
        }
    }
}

// A gathering's length, in the stories.
const QString kGather = QString::number(PushPolicy::kGatherMs);

}  // namespace

class TestPushPolicy : public QObject {
    Q_OBJECT
  private slots:
    void stories_data();
    void stories();
    void backoffDoubles_data();
    void backoffDoubles();
    void capCutsTheList_data();
    void capCutsTheList();
};

void TestPushPolicy::stories_data() {
    QTest::addColumn<int>("settleMs");
    QTest::addColumn<QStringList>("story");

    // Where the system says when a writer closes a file (Linux).
    QTest::newRow("a closed file goes when its gathering ends")
        << 0
        << QStringList{"follow a.scp",
                       "@0 closed a.scp",
                       "@5 take -> ",
                       "next -> " + kGather,
                       "@" + kGather + " take -> a.scp",
                       "next -> -1"};
    QTest::newRow("a file still held by its writer waits, however long it pauses")
        << 0 << QStringList{"follow a.png",        "@0 written a.png",    "@1200 written a.png",
                            "@2400 written a.png", "@60000 take -> ",     "next -> -1",
                            "@60001 closed a.png", "@60100 take -> a.png"};
    QTest::newRow("a growing file goes once, when its writer is done")
        << 0 << QStringList{"follow g.png", "@0 made g.png",    "@1 written g.png",
                            "@2 take -> ",  "@3 written g.png", "@4 written g.png",
                            "@5 take -> ",  "@6 closed g.png",  "@100 take -> g.png",
                            "@200 take -> "};
    QTest::newRow("a file written again after its close waits for the new close")
        << 0 << QStringList{"follow a.scp", "@0 closed a.scp",  "@3 written a.scp",  "@50 take -> ",
                            "next -> -1",   "@60 closed a.scp", "@100 take -> a.scp"};
    QTest::newRow("the editor writes in place and closes")
        << 0
        << QStringList{"follow a.scp", "@0 written a.scp", "@1 closed a.scp", "@20 take -> a.scp"};
    QTest::newRow("the editor writes a temporary file and renames it over")
        << 0
        << QStringList{"follow a.scp", "@0 made a.scp", "@0 closed a.scp", "@20 take -> a.scp"};
    QTest::newRow("the editor renames to a backup, then writes: no deletion")
        << 0 << QStringList{"follow a.scp",     "@0 removed a.scp", "@1 made a.scp",
                            "@2 written a.scp", "@3 closed a.scp",  "@20 take -> a.scp"};
    QTest::newRow("a file that left is reported after the gathering")
        << 0
        << QStringList{"follow a.scp b.obj", "@0 removed b.obj", "@5 take -> ",
                       "next -> " + kGather, "@" + kGather + " take -> | b.obj"};
    QTest::newRow("a file made and closed beside one differing in case is its own")
        << 0
        << QStringList{"follow s012.scp", "@0 made S012.SCP", "@0 closed S012.SCP",
                       "@20 take -> S012.SCP"};
    QTest::newRow("removing one of two case twins reports only it")
        << 0
        << QStringList{"follow S012.SCP s012.scp", "@0 removed S012.SCP", "@20 take -> | S012.SCP"};
    QTest::newRow("a file not followed and not made is ignored")
        << 0
        << QStringList{"follow a.scp", "@0 closed b.scp", "@0 removed c.scp", "@20 take -> ",
                       "next -> -1"};
    QTest::newRow("a burst of closes goes as one")
        << 0
        << QStringList{"follow a.scp b.scp c.scp", "@0 closed c.scp", "@2 closed a.scp",
                       "@4 closed b.scp", "@" + kGather + " take -> a.scp b.scp c.scp"};
    // The gathering is counted from its first notice: saves that keep coming never delay
    // what was ready first.
    QTest::newRow("a steady stream of saves never delays a file already closed")
        << 0
        << QStringList{
               "follow a.scp b.scp c.scp d.scp",
               "@0 closed a.scp",
               "@4 closed b.scp",
               "@8 closed c.scp",
               "@" + kGather + " take -> a.scp b.scp c.scp",
               "@12 closed d.scp",
               "@16 closed a.scp",
               "@20 closed b.scp",
               "next -> " + QString::number(12 + PushPolicy::kGatherMs),
               "@" + QString::number(12 + PushPolicy::kGatherMs) + " take -> a.scp b.scp d.scp"};
    QTest::newRow("a file's time is its last change")
        << 0 << QStringList{"follow a.scp",       "@0 written a.scp",    "changed a.scp -> 0",
                            "@70 written a.scp",  "changed a.scp -> 70", "@90 closed a.scp",
                            "changed a.scp -> 90"};
    QTest::newRow("a file sent and changed again has the new change's time")
        << 0 << QStringList{"follow a.scp",        "@0 closed a.scp",    "@20 take -> a.scp",
                            "changed a.scp -> -1", "@500 written a.scp", "changed a.scp -> 500"};
    // Where the system never says when a writer is done (Windows), a file waits a while
    // after its last change.
    QTest::newRow("settling counts from the last change")
        << 100 << QStringList{"follow a.scp",  "@0 closed a.scp", "@80 closed a.scp",
                              "@110 take -> ", "next -> 180",     "@180 take -> a.scp"};
    QTest::newRow("a settled file does not wait for another still settling")
        << 100 << QStringList{"follow a.scp b.scp", "@0 closed a.scp", "@60 closed b.scp",
                              "@100 take -> a.scp", "next -> 160",     "@160 take -> b.scp"};
    // The service away: files wait for the next try, which the back-off sets.
    QTest::newRow("while the service is away nothing goes before the next try")
        << 0
        << QStringList{"follow a.scp b.scp",
                       "@0 closed a.scp",
                       "@" + kGather + " take -> a.scp",
                       "@" + kGather + " unreachable -> 1000",
                       "@" + kGather + " putback a.scp",
                       "@100 closed b.scp",
                       "@500 take -> ",
                       "next -> " + QString::number(PushPolicy::kGatherMs + 1000),
                       "@" + QString::number(PushPolicy::kGatherMs + 1000) + " take -> a.scp b.scp",
                       "@1100 answered",
                       "@1100 closed a.scp",
                       "@" + QString::number(1100 + PushPolicy::kGatherMs) + " take -> a.scp"};
    QTest::newRow("a file changed while it was being sent waits as it is now")
        << 0 << QStringList{"follow a.scp",      "@0 closed a.scp",         "@20 take -> a.scp",
                            "@25 written a.scp", "@30 unreachable -> 1000", "@30 putback a.scp",
                            "@2000 take -> ",    "@2001 closed a.scp",      "@3000 take -> a.scp"};
    QTest::newRow("a file deleted while it was being sent is not put back")
        << 0 << QStringList{"follow a.scp",      "@0 closed a.scp",   "@20 take -> a.scp",
                            "@25 removed a.scp", "@30 putback a.scp", "@40 take -> | a.scp",
                            "next -> -1"};
}

void TestPushPolicy::stories() {
    QFETCH(int, settleMs);
    QFETCH(QStringList, story);
    PushPolicy policy(settleMs);
    play(policy, story);
}

// Each failure to reach the service waits twice the one before, up to the last; an answer
// starts it over.
void TestPushPolicy::backoffDoubles_data() {
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("answeredAfter");  // failures before an answer; 0: none
    QTest::addColumn<int>("wait");           // after the last failure

    QTest::newRow("first") << 1 << 0 << 1000;
    QTest::newRow("second") << 2 << 0 << 2000;
    QTest::newRow("third") << 3 << 0 << 4000;
    QTest::newRow("fifth") << 5 << 0 << 16000;
    QTest::newRow("sixth reaches the last") << 6 << 0 << 30000;
    QTest::newRow("tenth stays at the last") << 10 << 0 << 30000;
    QTest::newRow("after an answer, the first again") << 5 << 4 << 1000;
    QTest::newRow("after an answer, doubling again") << 6 << 4 << 2000;
}

void TestPushPolicy::backoffDoubles() {
    QFETCH(int, failures);
    QFETCH(int, answeredAfter);
    QFETCH(int, wait);

    PushPolicy policy(0);
    policy.follow({QStringLiteral("a.scp")});
    qint64 now = 0;
    int waited = -1;
    for (int failure = 1; failure <= failures; ++failure) {
        policy.closed(QStringLiteral("a.scp"), now);
        now = std::max(now + PushPolicy::kGatherMs, policy.nextAt());
        QCOMPARE(policy.take(now).send, QStringList{QStringLiteral("a.scp")});
        waited = policy.unreachable(now);
        QVERIFY(!policy.reachable());
        policy.putBack({QStringLiteral("a.scp")}, now);
        // Nothing goes before the wait is over, all of it after.
        QCOMPARE(policy.nextAt(), now + waited);
        QVERIFY(policy.take(now + waited - 1).send.isEmpty());
        now += waited;
        QCOMPARE(policy.take(now).send, QStringList{QStringLiteral("a.scp")});
        if (failure == answeredAfter) {
            policy.answered();
            QVERIFY(policy.reachable());
        }
    }
    QCOMPARE(waited, wait);

    // The back-off the start waits with is the same.
    Backoff start;
    int startWait = 0;
    for (int failure = 1; failure <= failures; ++failure) {
        startWait = start.next();
        if (failure == answeredAfter) {
            start.reset();
        }
    }
    QCOMPARE(startWait, wait);
}

// Past the cap the files beyond it are not followed, and the count says how many; a file made
// later is followed all the same.
void TestPushPolicy::capCutsTheList_data() {
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("leftOut");

    QTest::newRow("under the cap") << 100 << 0;
    QTest::newRow("at the cap") << PushPolicy::kMaxFiles << 0;
    QTest::newRow("one over") << PushPolicy::kMaxFiles + 1 << 1;
    QTest::newRow("500 over") << PushPolicy::kMaxFiles + 500 << 500;
}

void TestPushPolicy::capCutsTheList() {
    QFETCH(int, files);
    QFETCH(int, leftOut);

    QStringList names;
    for (int index = 0; index < files; ++index) {
        names << QStringLiteral("f%1.scp").arg(index, 5, 10, QLatin1Char('0'));
    }
    PushPolicy policy(0);
    QCOMPARE(policy.follow(names), leftOut);
    const int followed = files - leftOut;
    QVERIFY(policy.follows(names.at(followed - 1)));
    for (int index = followed; index < files; ++index) {
        QVERIFY2(!policy.follows(names.at(index)), qPrintable(names.at(index)));
    }

    // Saved: the last followed goes, the first left out does not; a new file does.
    policy.closed(names.at(followed - 1), 0);
    if (leftOut > 0) {
        policy.closed(names.at(followed), 0);
        policy.removed(names.last(), 0);
    }
    policy.made(QStringLiteral("novo.scp"), 0);
    policy.closed(QStringLiteral("novo.scp"), 0);
    const PushPolicy::Due due = policy.take(PushPolicy::kGatherMs);
    QCOMPARE(due.send, (QStringList{names.at(followed - 1), QStringLiteral("novo.scp")}));
    QCOMPARE(due.deleted, QStringList());
}

QTEST_GUILESS_MAIN(TestPushPolicy)
#include "tst_pushpolicy.moc"
