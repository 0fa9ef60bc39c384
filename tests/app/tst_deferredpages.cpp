/*
 * Tests that the form starts with its own controls and the opening page, and that the other pages
 * follow later. Two lists of control names stand for the two groups, and looking them up in the
 * form tells which state it is in. One test waits for the first paint, one sets off the build
 * through different kinds of access, and the last two check that remembered settings survive the
 * time before the login page exists.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <span>

#include "app/AdventureList.h"
#include "app/ButtonFace.h"
#include "core/Files.h"
#include "support/FormFixture.h"

// The window as the program starts it: its own controls and the opening page at once, every
// other page after the first paint or as soon as something needs one of its controls.
class TestDeferredPages : public QObject {
    Q_OBJECT
  private slots:
    void startsWithTheOpeningPageAlone();
    void firstPaintBuildsTheOtherPages();
    void firstNeedBuildsThePages_data();
    void firstNeedBuildsThePages();
    void rememberedLoginReachesTheLoginPageBuiltLater();
    void closingBeforeThePagesAreBuiltKeepsTheSettings();
};

namespace {

const char* const kWindowControls[] = {
    "Imp",     "btFim",   "btGen", "btMav",    "Msg",    "Shape1", "lbVars", "Shape2", "Led", "G1",
    "Label33", "Label34", "Abok1", "Abertura", "Image1", "bt0",    "bt1",    "bf0",    "bf1"};
// These must be absent until the later pages are built. The list is a sample: the image buttons
// rise from 2 to 13, more than are named here.
const char* const kLaterControls[] = {"XLog",    "XSen",  "ckLmb", "btLog",  "lsFiles", "Memo1",
                                      "Advents", "btInt", "Advs",  "lbNome", "Edit14",  "btVp2",
                                      "lbNog",   "lbPfx", "btEsp", "btEx2"};

// findChild() searches all levels below the form, so controls nested inside a page are found too.
// The search itself builds nothing.
bool allThere(const TForm1& form, std::span<const char* const> names) {
    return std::all_of(names.begin(), names.end(), [&form](const char* name) {
        return form.findChild<QWidget*>(QLatin1String(name)) != nullptr;
    });
}

// This is not the opposite of allThere(): a half-built group fails both checks.
bool noneThere(const TForm1& form, std::span<const char* const> names) {
    return std::none_of(names.begin(), names.end(), [&form](const char* name) {
        return form.findChild<QWidget*>(QLatin1String(name)) != nullptr;
    });
}

// Every image button shows its released face with a black caption.
void verifyReleasedFaces(const FormFixture& fixture, int buttons) {
    // bt0 supplies the bare released face. Drawing a button's hint on it gives the image that
    // button must show.
    const QImage bare = fixture.child<Picture>("bt0")->image();
    const QList<ImageButton*> all = fixture.form->findChildren<ImageButton*>();
    // The exact count keeps the loop from passing on an empty or incomplete list.
    QCOMPARE(all.size(), buttons);
    for (const ImageButton* button : all) {
        QCOMPARE(button->image(),
                 captionedFace(bare, button->width(), button->hint(), Qt::black, 0, 4));
    }
}

// A settings file that remembers the login "maria" and the password "segredo" (as the file
// would hold it from before the password was protected).
void writeRememberingSettings(const QString& folder) {
    // Ten lines, as the form expects them: index 2 is the login, 3 the password and 4 the mark
    // that ticks ckLmb.
    QStringList lines(10, QString());
    lines[2] = QStringLiteral("maria");
    lines[3] = QStringLiteral("segredo");
    lines[4] = QStringLiteral("1");
    // join() puts nine breaks between the ten lines, and the one added here ends the last.
    writeFileAtomically(folder + QStringLiteral("/integrador.ini"),
                        lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
}

// The list is captured by reference, so it must outlive the form; callers declare it first. The
// replaced callbacks record errors and keep a quit from doing anything.
TForm1Options quietOptions(const QTemporaryDir& dir, QStringList& errors) {
    TForm1Options options;
    options.keyPath = dir.filePath(QStringLiteral("password.key"));
    options.showError = [&errors](const QString& text) { errors << text; };
    options.quit = [] {};
    return options;
}

// One value for each way in which a caller may be the first to need a control of a later page.
enum class Need { ShowLoginPage, ReadValue, WriteValue, FillList, ReadSelection, OfferCounting };

}  // namespace

void TestDeferredPages::startsWithTheOpeningPageAlone() {
    FormFixture fixture(QStringLiteral("integrador.bin"), false);
    QCOMPARE(fixture.form->currentPage(), Page::Abertura);
    QVERIFY(allThere(*fixture.form, kWindowControls));
    QVERIFY(noneThere(*fixture.form, kLaterControls));
    verifyReleasedFaces(fixture, 2);
    QCOMPARE(fixture.errors, QStringList());
}

void TestDeferredPages::firstPaintBuildsTheOtherPages() {
    FormFixture fixture(QStringLiteral("integrador.bin"), false);
    fixture.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.form.get()));
    // The pages come after the first paint and not necessarily before the window counts as
    // exposed, so the check repeats for up to ten seconds.
    QTRY_VERIFY_WITH_TIMEOUT(allThere(*fixture.form, kLaterControls), 10000);
    QCOMPARE(fixture.form->currentPage(), Page::Abertura);
    verifyReleasedFaces(fixture, 13);
    QCOMPARE(fixture.child<AdventureList>("Advs")->frameShape(), QFrame::Box);
    // isVisibleTo() tells whether the button would show if its page did. isVisible() would be
    // false here in any case, because the opening page is still the current one.
    QVERIFY(!fixture.child<QWidget>("btInt")->isVisibleTo(fixture.child<QWidget>("LoadAdv")));
    QCOMPARE(fixture.errors, QStringList());
}

void TestDeferredPages::firstNeedBuildsThePages_data() {
    QTest::addColumn<Need>("need");
    QTest::newRow("show the login page") << Need::ShowLoginPage;
    QTest::newRow("read a value") << Need::ReadValue;
    QTest::newRow("write a value") << Need::WriteValue;
    QTest::newRow("fill the adventure list") << Need::FillList;
    QTest::newRow("read the selection") << Need::ReadSelection;
    QTest::newRow("offer counting") << Need::OfferCounting;
}

void TestDeferredPages::firstNeedBuildsThePages() {
    QFETCH(Need, need);
    FormFixture fixture(QStringLiteral("integrador.bin"), false);
    TForm1& form = *fixture.form;
    // The form is never shown in this test, so no paint can build the pages. With none there at
    // this point, their later presence must come from the need itself.
    QVERIFY(noneThere(form, kLaterControls));
    switch (need) {
        case Need::ShowLoginPage:
            form.showPage(Page::Default);
            QCOMPARE(form.currentPage(), Page::Default);
            break;
        case Need::ReadValue:
            // Reading alone has to build the page, and the label then gives its starting text.
            QCOMPARE(form.text(Ctl::lbNog), QStringLiteral("..."));
            break;
        case Need::WriteValue:
            form.setText(Ctl::lbPfx, QStringLiteral("abc"));
            // The widget is looked up only after the call under test, since child() would end the
            // run if the page were still absent.
            QCOMPARE(fixture.child<QLabel>("lbPfx")->text(), QStringLiteral("abc"));
            break;
        case Need::FillList:
            form.addAdventure(QStringLiteral("abc - Castelo"));
            QCOMPARE(fixture.child<AdventureList>("Advs")->lines(),
                     QStringList{QStringLiteral("abc - Castelo")});
            break;
        case Need::ReadSelection:
            // Nothing is selected in a fresh list, yet the question must still build the pages.
            QCOMPARE(form.selectedAdventure(), std::nullopt);
            break;
        case Need::OfferCounting:
            form.setIntegrateVisible(true);
            QVERIFY(
                fixture.child<QWidget>("btInt")->isVisibleTo(fixture.child<QWidget>("LoadAdv")));
            break;
    }
    // A single need builds the whole later group, not just the page that was asked for.
    QVERIFY(allThere(form, kLaterControls));
    verifyReleasedFaces(fixture, 13);
    QCOMPARE(fixture.errors, QStringList());
}

void TestDeferredPages::rememberedLoginReachesTheLoginPageBuiltLater() {
    QTemporaryDir dir;
    // The file has to be in place before the form is constructed, as it is at a real start.
    writeRememberingSettings(dir.path());
    QStringList errors;
    TForm1 form(dir.filePath(QStringLiteral("integrador.bin")), quietOptions(dir, errors));
    QVERIFY(noneThere(form, kLaterControls));
    form.showPage(Page::Default);
    QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("XLog"))->text(), QStringLiteral("maria"));
    QVERIFY(form.findChild<QCheckBox*>(QStringLiteral("ckLmb"))->isChecked());
    // The password stands unprotected in the file and must still reach the field unchanged.
    QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("XSen"))->text(), QStringLiteral("segredo"));
    QCOMPARE(errors, QStringList());
}

void TestDeferredPages::closingBeforeThePagesAreBuiltKeepsTheSettings() {
    QTemporaryDir dir;
    writeRememberingSettings(dir.path());
    QStringList errors;
    const QString program = dir.filePath(QStringLiteral("integrador.bin"));
    {
        // The end of this scope destroys the form, which stands for closing the window while its
        // later pages are still unbuilt.
        TForm1 form(program, quietOptions(dir, errors));
        QVERIFY(noneThere(form, kLaterControls));
    }
    // The second form starts from the same folder. Had the first one saved blanks for fields it
    // never built, the login and the password would be lost here.
    TForm1 again(program, quietOptions(dir, errors));
    // This read also builds the pages, which the findChild() on the next line depends on.
    QCOMPARE(again.text(Ctl::XLog), QStringLiteral("maria"));
    QVERIFY(again.findChild<QCheckBox*>(QStringLiteral("ckLmb"))->isChecked());
    QCOMPARE(again.text(Ctl::XSen), QStringLiteral("segredo"));
    QCOMPARE(errors, QStringList());
}

QTEST_MAIN(TestDeferredPages)
#include "tst_deferredpages.moc"
