#include <QFile>
#include <QFrame>
#include <QTest>
#include <stdexcept>

#include "app/AdventureList.h"
#include "core/Failure.h"
#include "support/FormFixture.h"

// One operation at a time, failures to the error box, and the start and end steps.
class TestGuard : public QObject {
    Q_OBJECT
  private slots:
    void clickDuringARunningOperationIsIgnored();
    void listDoubleClickDuringARunningOperationIsIgnored();
    void failureTextGoesToTheErrorBox_data();
    void failureTextGoesToTheErrorBox();
    void guardFreedByAnyWayOut();
    void settingsFailureAtStartStillOpensTheWindow();
    void settingsAreWrittenOnceAtTheEnd();
};

void TestGuard::clickDuringARunningOperationIsIgnored() {
    FormFixture fixture;
    TForm1& form = *fixture.form;
    ImageButton* btGen = fixture.child("btGen");
    bool nestedRan = false;
    const bool ran = form.runGuarded([&] {
        // The window stays live: the press draws and clears the status line, the click
        // starts nothing.
        form.setText(Ctl::Msg, QStringLiteral("trabalhando"));
        QTest::mouseClick(btGen, Qt::LeftButton, {}, QPoint(10, 10));
        form.processEvents();
        QCOMPARE(form.currentPage(), Page::Abertura);
        QCOMPARE(form.text(Ctl::Msg), QString());
        QVERIFY(!form.runGuarded([&] { nestedRan = true; }));
    });
    QVERIFY(ran);
    QVERIFY(!nestedRan);
    QTest::mouseClick(btGen, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(form.currentPage(), Page::LoadAdv);
}

void TestGuard::listDoubleClickDuringARunningOperationIsIgnored() {
    FormFixture fixture;
    fixture.form->showPage(Page::Trevanda);
    fixture.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.form.get()));
    QWidget* list = fixture.child<AdventureList>("Advs")->viewport();
    // With no line selected the selection operation fails, which shows that it ran.
    fixture.form->runGuarded([&] {
        QTest::mouseDClick(list, Qt::LeftButton, {}, QPoint(50, 50));
        fixture.form->processEvents();
    });
    QCOMPARE(fixture.errors.size(), 0);
    QTest::mouseDClick(list, Qt::LeftButton, {}, QPoint(50, 50));
    QCOMPARE(fixture.errors.size(), 1);
}

void TestGuard::failureTextGoesToTheErrorBox_data() {
    QTest::addColumn<bool>("standard");
    QTest::addColumn<QString>("text");
    QTest::newRow("failure") << false << QStringLiteral("Não foi possível gravar o arquivo!");
    QTest::newRow("standard exception") << true << QStringLiteral("index out of range");
}

void TestGuard::failureTextGoesToTheErrorBox() {
    QFETCH(bool, standard);
    QFETCH(QString, text);
    FormFixture fixture;
    fixture.errors.clear();
    QVERIFY(fixture.form->runGuarded([&] {
        fixture.form->showPage(Page::NewConta);
        if (standard) {
            throw std::out_of_range(text.toStdString());
        }
        throw Failure(text);
    }));
    QCOMPARE(fixture.errors, QStringList{text});
    // What the handler did before the failure stays, and the next handler runs.
    QCOMPARE(fixture.form->currentPage(), Page::NewConta);
    QTest::mouseClick(fixture.child("btGen"), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(fixture.form->currentPage(), Page::LoadAdv);
}

// Something that is no exception class passes through the guard, which must still let the
// next handler run.
void TestGuard::guardFreedByAnyWayOut() {
    FormFixture fixture;
    fixture.errors.clear();
    bool thrown = false;
    try {
        fixture.form->runGuarded([] { throw 42; });
    } catch (int) {
        thrown = true;
    }
    QVERIFY(thrown);
    QVERIFY(fixture.errors.isEmpty());
    QVERIFY(fixture.form->runGuarded([&] { fixture.form->showPage(Page::NewConta); }));
    QCOMPARE(fixture.form->currentPage(), Page::NewConta);
}

void TestGuard::settingsFailureAtStartStillOpensTheWindow() {
    // The program's folder doesn't exist, so the settings file can't be made.
    FormFixture fixture(QStringLiteral("missing/folder/integrador.bin"));
    QCOMPARE(fixture.errors.size(), 1);
    QVERIFY(!fixture.errors.first().isEmpty());
    QCOMPARE(fixture.form->currentPage(), Page::Abertura);
    for (ImageButton* button : fixture.form->findChildren<ImageButton*>()) {
        QVERIFY2(!button->image().isNull(), qPrintable(button->objectName()));
    }
    QCOMPARE(fixture.child<AdventureList>("Advs")->frameShape(), QFrame::Box);
    QCOMPARE(fixture.form->sharedState().AppName, QStringLiteral("integrador"));
    QVERIFY(fixture.form->sharedState().AppDir.endsWith(QStringLiteral("missing/folder/")));
}

void TestGuard::settingsAreWrittenOnceAtTheEnd() {
    FormFixture fixture;
    const QString path = fixture.dir.filePath(QStringLiteral("integrador.ini"));
    QVERIFY(QFile::exists(path));
    QCOMPARE(fixture.errors, QStringList());
    fixture.form->setText(Ctl::XLog, QStringLiteral("maria"));
    fixture.form->FormDestroy();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    file.close();
    QVERIFY(written.contains("\r\nmaria\r\n"));

    // Destroying the window afterwards doesn't write again.
    fixture.form->setText(Ctl::XLog, QStringLiteral("outra"));
    fixture.form.reset();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), written);
    QCOMPARE(fixture.errors, QStringList());
}

QTEST_MAIN(TestGuard)
#include "tst_guard.moc"
