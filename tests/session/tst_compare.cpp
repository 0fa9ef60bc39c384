// The compare verb through the session: the folder beside the lists of the last selection,
// and with content each copy on both sides fetched and compared.
#include <QtTest>

#include "support/MirrorFixture.h"
#include "support/RequestBytes.h"

using Reply = ScriptedServer::Reply;

namespace {

const QByteArray kRoot = "/velmora/zanpo/";

// Picks "Jogo|cast" with lists whose first lines are no "Ok": they are never examined.
void selectWithLists(MirrorFixture& f) {
    f.state.catalogue = QStringList{"Jogo|cast"};
    // The replies are taken in order: scripts, objects, then files. The heading line is dropped
    // from each list whatever it says, so the scripts here are a and b, and "Lista" must not turn
    // up as an entry.
    f.server.enqueue(Reply::ok("Lista\r\na\r\nb"));
    f.server.enqueue(Reply::ok("Objetos\r\no"));
    f.server.enqueue(Reply::ok("Arquivos\r\nm.png\r\nx.ogg"));
    // QCOMPARE returns from this helper alone, so a failed selection marks the test failed while
    // the caller still runs on.
    QCOMPARE(f.session.selectServerAdventure(QStringLiteral("cast")).outcome, Outcome::Done);
}

// One wanted entry. An empty localFile stands for an item with no copy in the folder, and differs
// has no value when the contents were not compared.
struct Expected {
    ItemKind kind;
    const char* name;
    const char* localFile;
    Presence where;
    std::optional<bool> differs;
};

void verifyEntries(const QList<FileEntry>& entries, std::initializer_list<Expected> expected) {
    // The size is compared first because a mismatch returns here, before at() could be asked for
    // an index past the end. Entries are matched by position, so their order counts too.
    QCOMPARE(entries.size(), qsizetype(expected.size()));
    qsizetype i = 0;
    for (const Expected& want : expected) {
        const FileEntry& entry = entries.at(i++);
        QCOMPARE(entry.kind, want.kind);
        QCOMPARE(entry.name, QString::fromLatin1(want.name));
        QCOMPARE(entry.localFile, QString::fromLatin1(want.localFile));
        QCOMPARE(entry.where, want.where);
        QCOMPARE(entry.differs, want.differs);
    }
}

}  // namespace

class TestCompare : public QObject {
    Q_OBJECT
  private slots:
    void withoutContentAsksNothing();
    void withContentFetchesBothSidesCopies();
};

void TestCompare::withoutContentAsksNothing() {
    MirrorFixture f;
    f.put("a.scp", "linha\n");
    // The service lists a and b, so this script is local only. The blank in its name brings the
    // single warning checked below.
    f.put("c d.scp", "outra\n");
    f.put("o.obj", "obj");
    f.put("m.png", "PNG");
    selectWithLists(f);
    const Comparison comparison = f.session.compare(false);
    QCOMPARE(comparison.outcome, Outcome::Done);
    const std::optional<bool> unknown;
    verifyEntries(comparison.entries,
                  {{ItemKind::Script, "a", "a.scp", Presence::Both, unknown},
                   {ItemKind::Script, "b", "", Presence::ServerOnly, unknown},
                   {ItemKind::Script, "c d", "c d.scp", Presence::LocalOnly, unknown},
                   {ItemKind::Object, "o", "o.obj", Presence::Both, unknown},
                   {ItemKind::Media, "m.png", "m.png", Presence::Both, unknown},
                   {ItemKind::Media, "x.ogg", "", Presence::ServerOnly, unknown}});
    QCOMPARE(comparison.warnings.size(), 1);
    QCOMPARE(comparison.warnings.at(0).file, QStringLiteral("c d.scp"));
    QVERIFY(comparison.warnings.at(0).reason.startsWith(QStringLiteral("tem espaço")));
    QCOMPARE(f.server.requests().size(), 3);  // the selection's lists only
}

void TestCompare::withContentFetchesBothSidesCopies() {
    MirrorFixture f;
    f.put("a.scp", "linha\n");
    f.put("o.obj", "obj");
    f.put("m.png", "PNG");
    selectWithLists(f);
    // Replies are queued for a, o and m.png, the items present on both sides. b and x.ogg have no
    // local copy to compare, and a request for either would throw the later replies out of step.
    f.server.enqueue(Reply::ok("Ok\r\nlinha\r\n"));  // a: the same once sent with CR LF
    f.server.enqueue(Reply::ok("Ok\r\noutro"));      // o: another text
    f.server.enqueue(Reply::ok("PNG"));              // m.png: the same bytes
    const Comparison comparison = f.session.compare(true);
    verifyEntries(comparison.entries,
                  {{ItemKind::Script, "a", "a.scp", Presence::Both, false},
                   {ItemKind::Script, "b", "", Presence::ServerOnly, std::nullopt},
                   {ItemKind::Object, "o", "o.obj", Presence::Both, true},
                   {ItemKind::Media, "m.png", "m.png", Presence::Both, false},
                   {ItemKind::Media, "x.ogg", "", Presence::ServerOnly, std::nullopt}});
    const QList<ScriptedServer::Request> requests = f.server.requests();
    // Three lists from the selection plus three fetched copies.
    QCOMPARE(requests.size(), 6);
    const QByteArray keys = "?Login=ana&Senha=pw&Pfx=cast";
    QCOMPARE(requestTarget(requests.at(3).bytes), kRoot + "velGtScp.php" + keys + "&Scp=a");
    QCOMPARE(requestTarget(requests.at(4).bytes), kRoot + "velGtObj.php" + keys + "&Obj=o");
    // The media address is the prefix, a dash and the file name, with no keys after it.
    QCOMPARE(requestTarget(requests.at(5).bytes), kRoot + "cast-m.png");
    // Media come with the media time-outs, which then stay.
    QCOMPARE(f.http.readTimeout(), 5000);
}

QTEST_GUILESS_MAIN(TestCompare)
#include "tst_compare.moc"
