/*
 * Drives the real main window with simulated mouse and keyboard events and checks page changes,
 * dragging, closing, focus and what reaches the fields and the status line. Most tests build a
 * FormFixture, bring the form to a page, act on a child widget found by its object name and read
 * the result back from the form. The fixture also collects error messages and counts quits, so a
 * test can require that none occurred. Tests that type need the window shown and active first,
 * because the keys are sent to whichever widget has the focus.
 */
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "app/Lamp.h"
#include "core/Files.h"
#include "support/FormFixture.h"
#include "support/ScopedProcessSettings.h"

// Navigation between pages, the window drag and the close button.
class TestWindow : public QObject {
    Q_OBJECT
  private slots:
    void startsOnTheOpeningPage();
    void navigation_data();
    void navigation();
    void adventureListBeforeLoginShowsLoginPageWithoutRequest();
    void drag_data();
    void drag();
    void secondPressWhileDraggingOnlyStoresANewGrabPoint();
    void closeButton_data();
    void closeButton();
    void keyboardOrder_data();
    void keyboardOrder();
    void firstFieldTakesTheFocus_data();
    void firstFieldTakesTheFocus();
    void loginThenTabThenPasswordFillsBothFields();
    void rememberedLoginStartsInThePassword();
    void newAccountFilledInReadingOrder();
    void folderListReadAgainWhenShown();
    void gameButtonWithoutTheProgramSaysSo();
    void enterInTheLastFieldClicksTheRowsButton_data();
    void enterInTheLastFieldClicksTheRowsButton();
    void folderChoiceReachesTheLocalFolderCheck();
    void valueLabelsGrowWithTheirText();
};

void TestWindow::startsOnTheOpeningPage() {
    FormFixture fixture;
    QCOMPARE(fixture.form->currentPage(), Page::Abertura);
    QCOMPARE(fixture.form->size(), QSize(870, 520));
    QVERIFY(fixture.form->windowFlags().testFlag(Qt::FramelessWindowHint));
    // The form isn't shown in this test, so isVisible() would be false for everything.
    // isVisibleTo() tells whether the widget itself is hidden below the given ancestor.
    QVERIFY(!fixture.child<QWidget>("btInt")->isVisibleTo(fixture.child<QWidget>("LoadAdv")));
    QVERIFY(!fixture.child<QWidget>("G1")->isVisibleTo(fixture.form.get()));
}

void TestWindow::navigation_data() {
    QTest::addColumn<Page>("from");
    QTest::addColumn<QString>("control");
    QTest::addColumn<Page>("to");
    QTest::newRow("opening picture") << Page::Abertura << "Image1" << Page::Default;
    QTest::newRow("btGen from opening") << Page::Abertura << "btGen" << Page::LoadAdv;
    QTest::newRow("btGen from transfer") << Page::UpdDwn << "btGen" << Page::LoadAdv;
    QTest::newRow("btUsr") << Page::Default << "btUsr" << Page::NewConta;
    // Without a login the button leads to the login page instead of the one it stands for.
    QTest::newRow("btMav not logged in") << Page::LoadAdv << "btMav" << Page::Default;
}

void TestWindow::navigation() {
    QFETCH(Page, from);
    QFETCH(QString, control);
    QFETCH(Page, to);
    FormFixture fixture;
    fixture.form->show();
    fixture.form->showPage(from);
    // The point is given because mouseClick would otherwise take the widget's centre; it is in the
    // control's own coordinates.
    QTest::mouseClick(fixture.child<QWidget>(control.toLatin1().constData()), Qt::LeftButton, {},
                      QPoint(20, 10));
    QCOMPARE(fixture.form->currentPage(), to);
    QCOMPARE(fixture.errors, QStringList());
}

void TestWindow::adventureListBeforeLoginShowsLoginPageWithoutRequest() {
    QTcpServer service;
    // Port 0 lets the system pick a free one, which is then put into the site address. A request
    // would have to arrive here.
    QVERIFY(service.listen(QHostAddress::LocalHost, 0));
    ScopedProcessSettings settings;
    // Set before the fixture creates the form, so the form never works with another address in
    // this test.
    settings.setSiteRoot(QStringLiteral("http://127.0.0.1:%1/").arg(service.serverPort()));
    FormFixture fixture;
    LampWidget* led = fixture.child<LampWidget>("Led");
    const QColor atRest = led->colour();

    QTest::mouseClick(fixture.child("btMav"), Qt::LeftButton, {}, QPoint(20, 10));

    QCOMPARE(fixture.form->currentPage(), Page::Default);
    // A timeout of 0 checks for a connection that is already waiting and returns at once, so the
    // test loses no time when there is none.
    QVERIFY(!service.waitForNewConnection(0));
    // The lamp and the status line, checked next, would betray an operation that was started and
    // then dropped.
    QCOMPARE(led->colour(), atRest);
    QCOMPARE(fixture.form->text(Ctl::Msg), QString());
    QVERIFY(!fixture.form->sharedState().LoggedIn);
    QCOMPARE(fixture.errors, QStringList());
}

void TestWindow::drag_data() {
    QTest::addColumn<Qt::MouseButton>("mouse");
    // Both points are in Imp's coordinates. The window has to move by their difference: from (300,
    // 10) to (340, 10) is 40 to the right.
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::newRow("horizontal right") << Qt::LeftButton << QPoint(300, 10) << QPoint(340, 10);
    QTest::newRow("horizontal left") << Qt::LeftButton << QPoint(300, 10) << QPoint(250, 10);
    QTest::newRow("vertical down") << Qt::LeftButton << QPoint(800, 200) << QPoint(800, 230);
    QTest::newRow("vertical up") << Qt::LeftButton << QPoint(800, 200) << QPoint(800, 150);
    QTest::newRow("diagonal") << Qt::LeftButton << QPoint(800, 200) << QPoint(780, 260);
    // Dragging isn't tied to the left button: the right and middle ones have to move the window as
    // well.
    QTest::newRow("right button") << Qt::RightButton << QPoint(800, 450) << QPoint(830, 420);
    QTest::newRow("middle button") << Qt::MiddleButton << QPoint(800, 450) << QPoint(801, 451);
    QTest::newRow("no movement") << Qt::LeftButton << QPoint(300, 10) << QPoint(300, 10);
}

void TestWindow::drag() {
    QFETCH(Qt::MouseButton, mouse);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    FormFixture fixture;
    // A known place well inside the screen, so that the moves up and left still have room.
    fixture.form->move(100, 100);
    QWidget* imp = fixture.child<QWidget>("Imp");
    const QPoint start = fixture.form->pos();

    QTest::mousePress(imp, mouse, {}, from);
    QVERIFY(fixture.form->dragging());
    QTest::mouseMove(imp, to);
    // For "horizontal left" this is (100, 100) + (250 - 300, 0) = (50, 100), provided the window
    // was placed where it was asked to be.
    QCOMPARE(fixture.form->pos(), start + (to - from));
    QTest::mouseRelease(imp, mouse, {}, to);
    QVERIFY(!fixture.form->dragging());

    // Once released, moving the pointer leaves the window alone.
    const QPoint after = fixture.form->pos();
    // The press goes to another widget, so Imp sees a move without a press of its own. A drag
    // state left over from before would show up as a moved window.
    QTest::mousePress(fixture.child<QWidget>("lbVars"), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(imp, to + QPoint(25, 25));
    QTest::mouseRelease(fixture.child<QWidget>("lbVars"), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(fixture.form->pos(), after);
}

void TestWindow::secondPressWhileDraggingOnlyStoresANewGrabPoint() {
    FormFixture fixture;
    fixture.form->move(100, 100);
    QWidget* imp = fixture.child<QWidget>("Imp");
    QTest::mousePress(imp, Qt::LeftButton, {}, QPoint(300, 10));
    QTest::mousePress(imp, Qt::RightButton, {}, QPoint(310, 20));
    // The second press must not make the window jump to the new point.
    QCOMPARE(fixture.form->pos(), QPoint(100, 100));
    QTest::mouseMove(imp, QPoint(315, 20));
    // Counted from the second press: 315 - 310 = 5 to the right and 20 - 20 = 0 down. Measured
    // from the first press it would be 15 and 10, giving (115, 110).
    QCOMPARE(fixture.form->pos(), QPoint(105, 100));
    QTest::mouseRelease(imp, Qt::RightButton, {}, QPoint(315, 20));
    QTest::mouseRelease(imp, Qt::LeftButton, {}, QPoint(315, 20));
}

void TestWindow::closeButton_data() {
    QTest::addColumn<Qt::MouseButton>("mouse");
    QTest::addColumn<QPoint>("releaseAt");
    QTest::newRow("left") << Qt::LeftButton << QPoint(10, 10);
    // The release still closes the window although the pointer has left the button; moving away
    // doesn't cancel the click.
    QTest::newRow("left released outside") << Qt::LeftButton << QPoint(-200, 300);
    QTest::newRow("right") << Qt::RightButton << QPoint(10, 10);
    QTest::newRow("middle") << Qt::MiddleButton << QPoint(10, 10);
}

void TestWindow::closeButton() {
    QFETCH(Qt::MouseButton, mouse);
    QFETCH(QPoint, releaseAt);
    FormFixture fixture;
    Picture* btFim = fixture.child<Picture>("btFim");
    // The two pictures bf0 and bf1 hold the button's faces, at rest and pressed. Comparing with
    // them avoids fixed image data in the test.
    const QImage released = fixture.child<Picture>("bf0")->image();
    const QImage pressed = fixture.child<Picture>("bf1")->image();
    QCOMPARE(btFim->image(), released);
    QImage faceAtQuit;
    // The face is taken at the very moment of quitting: the button has to be back at rest before
    // quit is called, not some time after it.
    fixture.onQuit = [&] { faceAtQuit = btFim->image(); };

    QTest::mousePress(btFim, mouse, {}, QPoint(10, 10));
    QCOMPARE(btFim->image(), pressed);
    // Pressing only changes the face; quitting waits for the release.
    QCOMPARE(fixture.quits, 0);
    QTest::mouseRelease(btFim, mouse, {}, releaseAt);
    QCOMPARE(fixture.quits, 1);
    QCOMPARE(faceAtQuit, released);
}

void TestWindow::keyboardOrder_data() {
    QTest::addColumn<Page>("page");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("login") << Page::Default << QStringList{"XLog", "XSen", "ckLmb"};
    QTest::newRow("account") << Page::Trevanda << QStringList{"Advs", "Edit1", "Edit2"};
    // Edit17 comes before Edit16: the order follows the page as it is read, not the numbers in the
    // names.
    QTest::newRow("new account") << Page::NewConta
                                 << QStringList{"Edit14", "Edit15", "Edit17", "Edit16"};
}

void TestWindow::keyboardOrder() {
    QFETCH(Page, page);
    QFETCH(QStringList, order);
    FormFixture fixture;
    fixture.form->showPage(page);
    fixture.form->show();
    // Without an active window QApplication::focusWidget() is null, and the loop below would have
    // nothing to ask for its name.
    QApplication::setActiveWindow(fixture.form.get());
    QVERIFY(QTest::qWaitForWindowActive(fixture.form.get()));
    // The start is set by hand, because a page may give the focus to another field: the account
    // page opens on Edit1, while its order is checked from Advs.
    fixture.child<QWidget>(order.first().toLatin1().constData())->setFocus();
    for (const QString& name : order) {
        QCOMPARE(QApplication::focusWidget()->objectName(), name);
        // The Tab after the last name is sent too, but where it leads isn't checked.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
}

namespace {

// Gives an empty string when nothing has the focus, so a comparison fails with a readable message
// instead of the test crashing on a null pointer.
QString focusName() {
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName() : QString();
}

// Returns the result instead of checking it here: QVERIFY leaves only the function it stands in,
// so in a helper the calling test would carry on with an inactive window.
bool showActive(FormFixture& fixture) {
    fixture.form->show();
    QApplication::setActiveWindow(fixture.form.get());
    return QTest::qWaitForWindowActive(fixture.form.get());
}

}  // namespace

void TestWindow::firstFieldTakesTheFocus_data() {
    QTest::addColumn<Page>("from");
    QTest::addColumn<QString>("focusBefore");
    QTest::addColumn<Page>("page");
    QTest::addColumn<QString>("focused");
    QTest::newRow("login") << Page::Abertura << QString() << Page::Default << "XLog";
    // The user left from the password, but the page has to start again at its first field instead
    // of where the focus was.
    QTest::newRow("login, back from the password")
        << Page::Default << "XSen" << Page::Default << "XLog";
    QTest::newRow("new account") << Page::Abertura << QString() << Page::NewConta << "Edit14";
    QTest::newRow("new account, back from the name")
        << Page::NewConta << "Edit17" << Page::NewConta << "Edit14";
    // Advs comes first in the Tab order of this page, but the focus goes past it to the field
    // where typing starts.
    QTest::newRow("account: the new adventure's name")
        << Page::Abertura << QString() << Page::Trevanda << "Edit1";
    QTest::newRow("account, back from the prefix")
        << Page::Trevanda << "Edit2" << Page::Trevanda << "Edit1";
    // The focus comes from a field of another page, which must not keep it once that page is gone.
    QTest::newRow("account, from the login's password")
        << Page::Default << "XSen" << Page::Trevanda << "Edit1";
}

void TestWindow::firstFieldTakesTheFocus() {
    QFETCH(Page, from);
    QFETCH(QString, focusBefore);
    QFETCH(Page, page);
    QFETCH(QString, focused);
    FormFixture fixture;
    QVERIFY(showActive(fixture));
    fixture.form->showPage(from);
    // An empty name leaves the focus wherever opening the page put it.
    if (!focusBefore.isEmpty()) {
        fixture.child<QWidget>(focusBefore.toLatin1().constData())->setFocus();
        QCOMPARE(focusName(), focusBefore);
    }
    // By way of a page without fields.
    fixture.form->showPage(Page::UpdDwn);
    // In the "back from" rows `from` and `page` are the same, so the detour is what makes this a
    // real change of page.
    fixture.form->showPage(page);
    QCOMPARE(focusName(), focused);
}

// Typing the login, Tab and the password puts each where it belongs, from the opening page on.
void TestWindow::loginThenTabThenPasswordFillsBothFields() {
    FormFixture fixture;
    QVERIFY(showActive(fixture));
    QTest::mouseClick(fixture.child<QWidget>("Image1"), Qt::LeftButton, {}, QPoint(300, 200));
    QCOMPARE(fixture.form->currentPage(), Page::Default);
    // The keys go to whatever has the focus, with no setFocus before: if the click on the picture
    // didn't lead into the login field, the text would be missing there.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("maria"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("segredo"));
    QCOMPARE(fixture.form->text(Ctl::XLog), QStringLiteral("maria"));
    QCOMPARE(fixture.form->text(Ctl::XSen), QStringLiteral("segredo"));
}

// With a login remembered, what is typed first is the password, not more of the login.
void TestWindow::rememberedLoginStartsInThePassword() {
    QTemporaryDir dir;
    // Ten lines, empty but for the third, which holds the login. join() puts breaks between them
    // and the last one gets its own, so the file is two empty lines, "nova" and seven more empty
    // lines, each ending in CR LF.
    QStringList lines(10, QString());
    lines[2] = QStringLiteral("nova");
    writeFileAtomically(dir.filePath(QStringLiteral("integrador.ini")),
                        lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
    // The form is made by hand here because the settings file has to be in place before it is
    // constructed.
    TForm1Options options;
    options.keyPath = dir.filePath(QStringLiteral("password.key"));
    QStringList errors;
    // Holds a reference to `errors`, which is declared before the form and so is destroyed after
    // it.
    options.showError = [&errors](const QString& text) { errors << text; };
    options.quit = [] {};
    // The program path lies in the same temporary folder as the settings file written above, which
    // ties the two together.
    TForm1 form(dir.filePath(QStringLiteral("integrador.bin")), options);
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.showPage(Page::Default);
    QCOMPARE(focusName(), QStringLiteral("XSen"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("segredo"));
    // The remembered login must be exactly as it was in the file: a key that went to the wrong
    // field would have changed it.
    QCOMPARE(form.text(Ctl::XLog), QStringLiteral("nova"));
    QCOMPARE(form.text(Ctl::XSen), QStringLiteral("segredo"));
    QCOMPARE(errors, QStringList());
}

// Typed in the order the page reads, each value lands in the field its caption names.
void TestWindow::newAccountFilledInReadingOrder() {
    FormFixture fixture;
    QVERIFY(showActive(fixture));
    fixture.form->showPage(Page::NewConta);
    const QStringList values{"ana", "segredo", "Ana Maria", "ana@example.test"};
    for (const QString& value : values) {
        QTest::keyClicks(QApplication::focusWidget(), value);
        // Tab alone moves from field to field, so a wrong order would put a value into the wrong
        // field. The one after the last value has no effect on the four fields compared.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(fixture.form->text(Ctl::Edit14), values.at(0));
    QCOMPARE(fixture.form->text(Ctl::Edit15), values.at(1));
    // The third value typed, the name, belongs in Edit17 and the fourth, the e-mail, in Edit16.
    QCOMPARE(fixture.form->text(Ctl::Edit17), values.at(2));
    QCOMPARE(fixture.form->text(Ctl::Edit16), values.at(3));
}

// A folder made while the program runs shows up when the folder page is opened again.
void TestWindow::folderListReadAgainWhenShown() {
    QTemporaryDir work;
    // The current folder belongs to the whole process, so the later tests would see the change.
    // The guard puts it back even when a check returns early, and before `work` removes its
    // folder, as locals are destroyed in reverse order.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work.path()));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(before); });
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("Antes")));
    FormFixture fixture;
    fixture.form->show();
    // Reads the list widget afresh at each call, so it shows what the user would see at that
    // moment.
    const auto names = [&fixture] {
        QStringList shown;
        const QListWidget* advents = fixture.child<QListWidget>("Advents");
        for (int row = 0; row < advents->count(); ++row) {
            shown << advents->item(row)->text();
        }
        return shown;
    };
    QTest::mouseClick(fixture.child<QWidget>("btGen"), Qt::LeftButton, {}, QPoint(20, 10));
    QVERIFY(names().contains(QStringLiteral("Antes")));
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("Depois")));
    // Leaves the folder page, so that the next click on btGen opens it again instead of finding it
    // already there.
    fixture.form->showPage(Page::Default);
    QTest::mouseClick(fixture.child<QWidget>("btGen"), Qt::LeftButton, {}, QPoint(20, 10));
    QCOMPARE(fixture.form->currentPage(), Page::LoadAdv);
    // The joined names are printed on failure, which tells an unchanged list from an empty one.
    QVERIFY2(names().contains(QStringLiteral("Depois")), qPrintable(names().join(' ')));
    QCOMPARE(fixture.errors, QStringList());
}

// "executar" on an adventure folder without its game program says so where the user looks.
void TestWindow::gameButtonWithoutTheProgramSaysSo() {
    FormFixture fixture;
    QVERIFY(fixture.chooseBothSides());
    fixture.form->show();
    fixture.form->showPage(Page::UpdDwn);
    // A text that isn't the expected one, so the comparison below can't be met by what was there
    // before.
    fixture.form->setText(Ctl::Msg, QStringLiteral("antes"));
    QTest::mouseClick(fixture.child("btEx1"), Qt::LeftButton, {}, fixture.inside());
    QCOMPARE(fixture.form->text(Ctl::Msg),
             QStringLiteral("O programa do jogo, Jogo.exe, não está na pasta do adventure!"));
    QCOMPARE(fixture.errors, QStringList());
}

void TestWindow::enterInTheLastFieldClicksTheRowsButton_data() {
    QTest::addColumn<Page>("page");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("status");
    // The fields are empty: the handler's first check answers, no request is made.
    const QString login = QStringLiteral("Informe seu login no TR...");
    const QString account = QStringLiteral("Defina um apelido para ser seu login!!!");
    const QString adventure = QStringLiteral("Defina uma nome para o adventure no TR!!!");
    // The text the test itself puts into the status line; finding it again means that Enter did
    // nothing in that field.
    const QString untouched = QStringLiteral("antes");
    QTest::newRow("login: password") << Page::Default << "XSen"
                                     << "btLog" << false << login;
    QTest::newRow("login: login") << Page::Default << "XLog"
                                  << "btLog" << false << untouched;
    // Expects an empty line, neither the handler's message nor the old text: the press happened,
    // but the action didn't.
    QTest::newRow("login: while another operation runs") << Page::Default << "XSen"
                                                         << "btLog" << true << QString();
    // Enter works in Edit17, although Tab reaches Edit16 after it. The e-mail field, in the next
    // row, has to ignore Enter.
    QTest::newRow("new account: name") << Page::NewConta << "Edit17"
                                       << "btCrc" << false << account;
    QTest::newRow("new account: e-mail") << Page::NewConta << "Edit16"
                                         << "btCrc" << false << untouched;
    QTest::newRow("new account: login") << Page::NewConta << "Edit14"
                                        << "btCrc" << false << untouched;
    QTest::newRow("new account: while another operation runs") << Page::NewConta << "Edit17"
                                                               << "btCrc" << true << QString();
    QTest::newRow("new adventure: prefix") << Page::Trevanda << "Edit2"
                                           << "btNwa" << false << adventure;
    QTest::newRow("new adventure: name") << Page::Trevanda << "Edit1"
                                         << "btNwa" << false << untouched;
    QTest::newRow("new adventure: while another operation runs") << Page::Trevanda << "Edit2"
                                                                 << "btNwa" << true << QString();
}

void TestWindow::enterInTheLastFieldClicksTheRowsButton() {
    QFETCH(Page, page);
    QFETCH(QString, field);
    QFETCH(QString, button);
    QFETCH(bool, busy);
    QFETCH(QString, status);
    FormFixture fixture;
    QVERIFY(showActive(fixture));
    fixture.form->showPage(page);
    ImageButton* rowButton = fixture.child(button.toLatin1().constData());
    // A copy of its own, so that nothing done to the button's picture later can change what it is
    // compared with.
    const QImage released = rowButton->image().copy();
    auto* entry = fixture.child<QWidget>(field.toLatin1().constData());
    entry->setFocus();
    fixture.form->setText(Ctl::Msg, QStringLiteral("antes"));

    const auto enter = [&] { QTest::keyClick(entry, Qt::Key_Return); };
    if (busy) {
        // The press of the click clears the status line; the guard drops the click itself.
        QVERIFY(fixture.form->runGuarded(enter));
    } else {
        enter();
    }

    QCOMPARE(fixture.form->text(Ctl::Msg), status);
    // A click made from the keyboard has to let the button up again, in the busy rows too, where
    // its action is dropped.
    QCOMPARE(rowButton->image(), released);
    QCOMPARE(fixture.form->currentPage(), page);
    QCOMPARE(fixture.errors, QStringList());
}

void TestWindow::folderChoiceReachesTheLocalFolderCheck() {
    FormFixture fixture;
    fixture.form->showPage(Page::LoadAdv);
    fixture.form->show();
    // The item's rectangle, used for the click below, is only dependable once the window is on
    // screen and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(fixture.form.get()));
    QListWidget* advents = fixture.child<QListWidget>("Advents");
    QCOMPARE(advents->item(0)->text(), QStringLiteral("/"));
    // List views take mouse events through their viewport, and visualItemRect() is in the
    // viewport's coordinates, so the click has to be sent there and not to the list itself.
    QTest::mouseClick(advents->viewport(), Qt::LeftButton, {},
                      advents->visualItemRect(advents->item(0)).center());
    // The message can only come from the check of the chosen folder, so it shows that the click
    // got that far.
    QCOMPARE(fixture.form->text(Ctl::Msg), QStringLiteral("Esta pasta NÃO É um adventure válido!"));
    QCOMPARE(fixture.form->text(Ctl::lbNog), QString());
    QCOMPARE(fixture.errors, QStringList());
}

void TestWindow::valueLabelsGrowWithTheirText() {
    FormFixture fixture;
    QLabel* name = fixture.child<QLabel>("lbNome");
    QCOMPARE(name->text(), QStringLiteral("..."));
    const int before = name->width();
    fixture.form->setText(Ctl::lbNome, QStringLiteral("Maria Aparecida dos Santos"));
    // The form was never shown, so the label has to take its new width when the text is set and
    // can't wait for a layout.
    QVERIFY(name->width() > before);
    // Only the width may change: the left edge stays where it was, and the longer name extends to
    // the right.
    QCOMPARE(name->pos(), QPoint(495, 5));
    QCOMPARE(fixture.form->text(Ctl::lbNome), QStringLiteral("Maria Aparecida dos Santos"));
}

// Widgets need a full QApplication, unlike the folder tests, which run without a GUI.
QTEST_MAIN(TestWindow)
#include "tst_window.moc"
