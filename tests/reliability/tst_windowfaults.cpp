// The real window through a broken download: the failure reaches its error box, the window
// keeps its files whole, and the next click on the same button runs a whole download. A broken
// upload leaves its reason in the status line, not the words of an upload under way.
#include <QtTest>

#include "core/Files.h"
#include "reliability/Faults.h"
#include "support/AdventureFolders.h"
#include "support/FormFixture.h"
#include "support/ScopedProcessSettings.h"

using Reply = ScriptedServer::Reply;
// Lets the fault maker travel as a test data column; addColumn and QFETCH both need a metatype for
// it.
Q_DECLARE_METATYPE(faults::Maker)

class TestWindowFaults : public QObject {
    Q_OBJECT
  private slots:
    void downloadBreaksThenWorks_data();
    void downloadBreaksThenWorks();
    void uploadBreaksAndSaysWhy_data();
    void uploadBreaksAndSaysWhy();
};

void TestWindowFaults::downloadBreaksThenWorks_data() {
    QTest::addColumn<faults::Maker>("fault");
    QTest::addColumn<QString>("message");
    // The explicit faults::Maker gives the streamed value the type the column was declared with;
    // Qt Test checks the two against each other.
    QTest::newRow("closed mid-body") << faults::Maker(faults::cutShort) << faults::kIncomplete;
    QTest::newRow("garbage status line") << faults::Maker(faults::garbage) << faults::kBadReply;
}

void TestWindowFaults::downloadBreaksThenWorks() {
    QFETCH(faults::Maker, fault);
    QFETCH(QString, message);
    ScriptedServer server;
    ScopedProcessSettings settings;
    settings.setSiteRoot(server.root());
    FormFixture fixture;
    TForm1& form = *fixture.form;
    QVERIFY(fixture.chooseBothSides());
    SessionState& state = form.sharedState();
    ImageButton* btDow = fixture.child("btDow");

    // The list names sala and porta. sala comes whole and porta's reply breaks, so the failure
    // falls after one file is already saved.
    server.enqueue(Reply::ok("Ok\r\nsala\r\nporta"));
    server.enqueue(Reply::ok("Ok\r\nsala inteira"));
    server.enqueue(fault("Ok\r\nporta cortada"));
    QTest::mouseClick(btDow, Qt::LeftButton, {}, fixture.inside());
    QTRY_COMPARE_WITH_TIMEOUT(fixture.errors, QStringList{message}, 10000);
    // sala.scp from before the break is kept, and no partial porta.scp is left beside it.
    QCOMPARE(filesIn(state.AdvDir), QStringList({"Jogo.ini", "sala.scp"}));

    // This list names only porta, so sala.scp in the last check can only come from the first run.
    // The two bare Ok replies carry nothing after their first line.
    server.enqueue(Reply::ok("Ok\r\nporta"));
    server.enqueue(Reply::ok("Ok\r\nporta inteira"));
    server.enqueue(Reply::ok("Ok"));
    server.enqueue(Reply::ok("Ok\r\n[jogo]"));
    server.enqueue(Reply::ok("Ok"));
    QTest::mouseClick(btDow, Qt::LeftButton, {}, fixture.inside());
    QTRY_COMPARE_WITH_TIMEOUT(form.text(Ctl::Msg), QStringLiteral("Download completo."), 10000);
    // The list of errors is not cleared between the clicks, so one entry means the second run
    // added none.
    QCOMPARE(fixture.errors.size(), 1);
    // The leading Ok line of the reply is not part of the saved file.
    QCOMPARE(readWholeFile(state.AdvDir + "porta.scp"), QByteArray("porta inteira"));
    QCOMPARE(filesIn(state.AdvDir), QStringList({"Jogo.ini", "porta.scp", "sala.scp"}));
}

void TestWindowFaults::uploadBreaksAndSaysWhy_data() {
    // Qt Test finds a test's rows by the _data name, so this one forwards to the download's rows
    // to share them.
    downloadBreaksThenWorks_data();
}

void TestWindowFaults::uploadBreaksAndSaysWhy() {
    QFETCH(faults::Maker, fault);
    QFETCH(QString, message);
    ScriptedServer server;
    ScopedProcessSettings settings;
    settings.setSiteRoot(server.root());
    FormFixture fixture;
    QVERIFY(fixture.chooseBothSides());
    // The picture gives the upload a second request after the definitions, and that is the one
    // whose reply breaks.
    QVERIFY(writeFile(fixture.form->sharedState().AdvDir + "m.png", "PNG"));
    server.enqueue(Reply::ok("Ok"));  // the definitions
    server.enqueue(fault("Recebido"));
    QTest::mouseClick(fixture.child("btEsp"), Qt::LeftButton, {}, fixture.inside());
    QTRY_COMPARE_WITH_TIMEOUT(fixture.errors, QStringList{message}, 10000);
    QCOMPARE(fixture.form->text(Ctl::Msg), message);
}

QTEST_MAIN(TestWindowFaults)
#include "tst_windowfaults.moc"
