// A user's road through the real window against the stand-in service: a new account, the
// login, a new adventure, the local folder and the service adventure's counts; the push
// record its upload leaves is the one integrador-cli reads.
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

#include "app/FolderList.h"
#include "core/TextLines.h"
#include "support/AdventureFolders.h"
#include "support/CliProcess.h"
#include "support/FormFixture.h"
#include "support/ScopedProcessSettings.h"
#include "support/StandIn.h"

class TestWindowFlow : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void accountAdventureAndCounts();

  private:
    static void type(FormFixture& f, const char* edit, const QString& text);
    static void click(FormFixture& f, const char* button);
    static void chooseFolder(FormFixture& f, const QString& name);

    StandIn server_;
    // The window's folder choices move the working folder.
    ScopedProcessSettings settings_;
};

void TestWindowFlow::initTestCase() {
    QVERIFY2(server_.start(), qPrintable(server_.error()));
    settings_.setSiteRoot(server_.siteRoot());
}

void TestWindowFlow::type(FormFixture& f, const char* edit, const QString& text) {
    QLineEdit* line = f.child<QLineEdit>(edit);
    line->clear();
    QTest::keyClicks(line, text);
    QCOMPARE(line->text(), text);
}

void TestWindowFlow::click(FormFixture& f, const char* button) {
    QTest::mouseClick(f.child(button), Qt::LeftButton, {}, f.inside());
}

void TestWindowFlow::chooseFolder(FormFixture& f, const QString& name) {
    QListWidget* advents = f.child<QListWidget>("Advents");
    const QList<QListWidgetItem*> items = advents->findItems(name, Qt::MatchExactly);
    QVERIFY2(!items.isEmpty(), qPrintable(name));
    QTest::mouseClick(advents->viewport(), Qt::LeftButton, {},
                      advents->visualItemRect(items.first()).center());
}

void TestWindowFlow::accountAdventureAndCounts() {
    // The user's data folder, where the window and the CLI keep their push records.
    QTemporaryDir data;
    QVERIFY(data.isValid());
    FormFixture f(QStringLiteral("integrador.bin"), true,
                  data.filePath(QStringLiteral("integrador/push-records")));
    const QDir appDir(f.dir.path());
    QVERIFY(makeDemoAdventure(appDir.path(), "Castelo"));
    // The list shows the program's folder, as when the program is started from there.
    QVERIFY(f.child<FolderList>("Advents")->moveInto(appDir.path()));
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));

    // A new account.
    QTest::mouseClick(f.child<Picture>("Image1"), Qt::LeftButton, {}, f.inside());
    QCOMPARE(f.form->currentPage(), Page::Default);
    click(f, "btUsr");
    QCOMPARE(f.form->currentPage(), Page::NewConta);
    type(f, "Edit14", "joana");
    type(f, "Edit15", "pa ss");
    type(f, "Edit16", "joana@example.test");
    type(f, "Edit17", "Joana da Silva");
    click(f, "btCrc");
    QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join('\n')));
    QVERIFY(!f.form->text(Ctl::Msg).isEmpty());
    QCOMPARE(f.form->currentPage(), Page::NewConta);

    // Not logged in yet: btMav leads to the login page.
    click(f, "btMav");
    QCOMPARE(f.form->currentPage(), Page::Default);
    type(f, "XLog", "joana");
    type(f, "XSen", "pa ss");
    click(f, "btLog");
    QCOMPARE(f.form->text(Ctl::Msg), QStringLiteral("Seus dados e seus adventures integrados!"));
    QCOMPARE(f.form->currentPage(), Page::Trevanda);
    QCOMPARE(f.form->text(Ctl::lbLog), QStringLiteral("joana"));
    QCOMPARE(f.form->text(Ctl::lbNome), QStringLiteral("Joana da Silva"));
    QCOMPARE(f.form->text(Ctl::lbEmail), QStringLiteral("joana@example.test"));

    // A new adventure shows in the list.
    type(f, "Edit1", "Castelo Assombrado");
    type(f, "Edit2", "cast");
    click(f, "btNwa");
    QCOMPARE(f.form->text(Ctl::Msg), QStringLiteral("Adventure criado com sucesso!!!"));
    QListWidget* advs = f.child<QListWidget>("Advs");
    const QList<QListWidgetItem*> listed = advs->findItems("cast", Qt::MatchEndsWith);
    QCOMPARE(listed.size(), 1);
    QCOMPARE(trimControl(listed.first()->text().section('|', 1)), QStringLiteral("cast"));

    // The taken prefix is refused by the service with a text.
    type(f, "Edit1", "Outro");
    click(f, "btNwa");
    QVERIFY(f.form->text(Ctl::Msg) != QStringLiteral("Adventure criado com sucesso!!!"));
    QCOMPARE(advs->count(), 1);

    // The local demo folder, counted.
    click(f, "btGen");
    QCOMPARE(f.form->currentPage(), Page::LoadAdv);
    chooseFolder(f, "Castelo");
    QCOMPARE(f.form->text(Ctl::Msg), QStringLiteral("Esta pasta contém um adventure válido!"));
    click(f, "btInt");
    QCOMPARE(f.form->currentPage(), Page::UpdDwn);
    const QDir demo(appDir.filePath("Castelo"));
    const auto count = [&](const QStringList& patterns) {
        return QString::number(demo.entryList(patterns, QDir::Files).size());
    };
    QCOMPARE(f.form->text(Ctl::lbNog), QStringLiteral("Castelo"));
    QCOMPARE(f.form->text(Ctl::lbTotScp), count({"*.scp"}));
    QCOMPARE(f.form->text(Ctl::lbTotObj), count({"*.obj"}));
    QCOMPARE(f.form->text(Ctl::lbTotImg), count({"*.png", "*.gif", "*.jpg"}));
    QCOMPARE(f.form->text(Ctl::lbTotSom), count({"*.wav", "*.mp3", "*.ogg"}));
    QVERIFY(f.form->sharedState().LocalTotal > 0);

    // The service adventure: nothing uploaded yet, so its counts are 0.
    click(f, "btMav");
    QCOMPARE(f.form->currentPage(), Page::Trevanda);
    QCOMPARE(advs->count(), 1);
    QTest::mouseDClick(advs->viewport(), Qt::LeftButton, {},
                       advs->visualItemRect(advs->item(0)).center());
    QCOMPARE(f.form->currentPage(), Page::UpdDwn);
    QCOMPARE(f.form->text(Ctl::lbNma), QStringLiteral("Castelo_Assombrado"));
    QCOMPARE(f.form->text(Ctl::lbPfx), QStringLiteral("cast"));
    for (Ctl c : {Ctl::lbTtmScp, Ctl::lbTtmObj, Ctl::lbTtmImg, Ctl::lbTtmSom}) {
        QCOMPARE(f.form->text(c), QStringLiteral("0"));
    }

    // Mirror it, then the service side counts what the folder holds.
    click(f, "btEsp");
    QCOMPARE(f.form->text(Ctl::Msg), QStringLiteral("Upload completo."));
    QTest::mouseDClick(advs->viewport(), Qt::LeftButton, {},
                       advs->visualItemRect(advs->item(0)).center());
    QCOMPARE(f.form->text(Ctl::lbTtmScp), f.form->text(Ctl::lbTotScp));
    QCOMPARE(f.form->text(Ctl::lbTtmObj), f.form->text(Ctl::lbTotObj));
    QCOMPARE(f.form->text(Ctl::lbTtmImg), f.form->text(Ctl::lbTotImg));
    QCOMPARE(f.form->text(Ctl::lbTtmSom), f.form->text(Ctl::lbTotSom));
    QCOMPARE(f.form->sharedState().ServerTotal, f.form->sharedState().LocalTotal);
    QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join('\n')));

    // What the window sent is recorded: the CLI finds nothing to send, definitions included.
    CliProcess cli(server_.siteRoot(), appDir.path());
    cli.setEnv(QStringLiteral("XDG_DATA_HOME"), data.path());
    cli.setEnv(QStringLiteral("TREVANDA_LOGIN"), QStringLiteral("joana"));
    cli.setEnv(QStringLiteral("TREVANDA_PASSWORD"), QStringLiteral("pa ss"));
    const CliRun run =
        cli.run({"upload", "--changed", "--dry-run", "--adventure", "cast", "--folder", "Castelo"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.outText(), QStringLiteral("%1 arquivo(s) sem mudança, não enviado(s).\n")
                                .arg(f.form->sharedState().LocalTotal + 1));
}

QTEST_MAIN(TestWindowFlow)
#include "tst_window_flow.moc"
