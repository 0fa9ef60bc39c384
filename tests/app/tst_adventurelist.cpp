/*
 * Tests the order in which the adventure list shows its lines and which mouse buttons select from
 * it. The order test adds lines one at a time through the form and compares the whole list. The
 * selection test runs a visible window against a scripted local server and checks the selection,
 * the page, the prefix label and the network traffic together.
 */
#include <QLocale>
#include <QTest>

#include "app/AdventureList.h"
#include "support/FormFixture.h"
#include "support/ScopedProcessSettings.h"
#include "support/ScriptedServer.h"

// The service adventure list Advs: its name order and the mouse buttons it answers.
class TestAdventureList : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void nameOrder_data();
    void nameOrder();
    void onlyTheLeftButtonSelects_data();
    void onlyTheLeftButtonSelects();

  private:
    ScopedProcessSettings settings_;
};

void TestAdventureList::initTestCase() {
    // The order follows the user's locale: fix a Portuguese one.
    settings_.setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

void TestAdventureList::nameOrder_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("arriving");
    QTest::addColumn<QStringList>("listed");
    // The lines are added in the order of "arriving" and must then stand in the order of "listed".
    struct Row {
        const char* name;
        QStringList arriving;
        QStringList listed;
    };
    // The rows separate the levels of the comparison. Letters decide first, so "Agil" and "Ágil"
    // both come before "Agir". An accent decides only between equal letters, so "Agil" precedes
    // "Ágil". Letter case does not decide, so "beta", "BETA" and "Beta" stay as they arrived.
    const Row rows[] = {
        {"code-point order would put them last",
         {"Zebra", "alpha", "Águia"},
         {"Águia", "alpha", "Zebra"}},
        {"accented capitals among their letters",
         {"Zebra", "Ônix", "Índio", "Águia", "Bola", "Orca", "Igreja", "Abelha"},
         {"Abelha", "Águia", "Bola", "Igreja", "Índio", "Ônix", "Orca", "Zebra"}},
        {"accented small letters among capitals",
         {"zebra | ZEB", "ônix | ONX", "Oca | OCA", "águia | AGU", "Azul | AZL"},
         {"águia | AGU", "Azul | AZL", "Oca | OCA", "ônix | ONX", "zebra | ZEB"}},
        {"letter case ignored, arrival order kept",
         {"beta", "Gama", "BETA", "alfa", "Beta"},
         {"alfa", "beta", "BETA", "Beta", "Gama"}},
        {"accent weighs after the letters", {"Ágil", "Agil", "Agir"}, {"Agil", "Ágil", "Agir"}},
        {"cedilla among the c names", {"Cotia", "Çarampa", "Casa"}, {"Çarampa", "Casa", "Cotia"}},
        {"empty lines first", {"Ônix", "", "Águia", ""}, {"", "", "Águia", "Ônix"}},
    };
    // The same order with the user's language and without any (C, POSIX).
    for (const char* locale : {"pt_BR.UTF-8", "C.UTF-8", "C", "POSIX"}) {
        // Seven rows under four locales give 28 cases; the locale in the name tells them apart.
        for (const Row& row : rows) {
            QTest::addRow("%s, %s", locale, row.name)
                << QString::fromLatin1(locale) << row.arriving << row.listed;
        }
    }
}

void TestAdventureList::nameOrder() {
    QFETCH(QString, locale);
    QFETCH(QStringList, arriving);
    QFETCH(QStringList, listed);
    ScopedProcessSettings settings;
    // Set before the form is built, so that the list works under the row's locale from its first
    // line on.
    settings.setLocale(QLocale(locale));
    FormFixture fixture;
    for (const QString& line : arriving) {
        fixture.form->addAdventure(line);
    }
    QCOMPARE(fixture.child<AdventureList>("Advs")->lines(), listed);
}

void TestAdventureList::onlyTheLeftButtonSelects_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("selects");
    QTest::newRow("left") << Qt::LeftButton << true;
    QTest::newRow("right") << Qt::RightButton << false;
    QTest::newRow("middle") << Qt::MiddleButton << false;
}

void TestAdventureList::onlyTheLeftButtonSelects() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, selects);
    ScriptedServer server;
    // A selection makes three requests, so three replies are queued. With the other buttons they
    // stay unused.
    for (int i = 0; i < 3; ++i) {
        server.enqueue(ScriptedServer::Reply::ok("Ok\r\num\r\n"));
    }
    ScopedProcessSettings settings;
    // The address has to be in place before the form makes a request, so that it goes to the local
    // server.
    settings.setSiteRoot(server.root());
    FormFixture fixture;
    fixture.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.form.get()));
    fixture.form->showPage(Page::Trevanda);
    auto* advs = fixture.child<AdventureList>("Advs");
    fixture.form->addAdventure(QStringLiteral("Alfa | ALF"));
    fixture.form->addAdventure(QStringLiteral("Beta | BET"));
    // Row 0 is current while the clicks go to row 1, so a changed selection can be told from an
    // untouched one.
    advs->setCurrentRow(0);
    // The point is in viewport coordinates, which is why the events below go to the viewport and
    // not to the list.
    const QPoint at = advs->visualItemRect(advs->item(1)).center();

    // A double-click as the system delivers it: press, release, double-click, release.
    QTest::mousePress(advs->viewport(), button, {}, at);
    QTest::mouseRelease(advs->viewport(), button, {}, at);
    QTest::mouseDClick(advs->viewport(), button, {}, at);
    QTest::mouseRelease(advs->viewport(), button, {}, at);

    QCOMPARE(fixture.errors, QStringList());
    if (selects) {
        QCOMPARE(advs->selectedLine(), std::optional<QString>(QStringLiteral("Beta | BET")));
        QCOMPARE(fixture.form->currentPage(), Page::UpdDwn);
        // The label takes the part after the bar, "BET", without the blank before it.
        QCOMPARE(fixture.form->text(Ctl::lbPfx), QStringLiteral("BET"));
        QCOMPARE(server.requests().size(), 3);
    } else {
        QCOMPARE(advs->selectedLine(), std::optional<QString>(QStringLiteral("Alfa | ALF")));
        QCOMPARE(fixture.form->currentPage(), Page::Trevanda);
        QCOMPARE(fixture.form->text(Ctl::lbPfx), QStringLiteral("..."));
        // Not even a connection may be opened, which is stricter than counting requests.
        QCOMPARE(server.connectionCount(), 0);
    }
}

QTEST_MAIN(TestAdventureList)
#include "tst_adventurelist.moc"
