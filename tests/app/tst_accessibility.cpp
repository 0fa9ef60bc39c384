/*
 * Tests what the window's controls expose through Qt's accessibility interfaces. Each test case
 * builds a form of its own, finds a control by its object name and asks Qt for the accessible
 * interface. From there one test reads role and name, one triggers the press action and one reads
 * the gauge's value. Qt Test runs a test once per row of the data function that shares its name.
 */
#include <QAccessible>
#include <QTest>

#include "app/Gauge.h"
#include "support/FormFixture.h"

// What a screen reader learns of the window's drawn controls and lists.
class TestAccessibility : public QObject {
    Q_OBJECT
  private slots:
    void namesAndRoles_data();
    void namesAndRoles();
    void pressingAButtonClicksIt_data();
    void pressingAButtonClicksIt();
    void gaugeTellsItsProgress();
};

// Lets the role be stored in a QVariant, which the data column and QFETCH rely on.
Q_DECLARE_METATYPE(QAccessible::Role)

namespace {

// child() ends the run when the control is missing, so a null result here means that the widget
// exists but offers no accessible interface.
QAccessibleInterface* accessibleOf(const FormFixture& fixture, const QString& name) {
    return QAccessible::queryAccessibleInterface(
        fixture.child<QWidget>(name.toLatin1().constData()));
}

}  // namespace

void TestAccessibility::namesAndRoles_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    // Several buttons share a caption, such as btGen and btMav, so rows are named after the
    // control.
    const QList<std::pair<const char*, const char*>> buttons{
        {"btGen", "selecionar"}, {"btMav", "selecionar"},   {"btUsr", "criar conta"},
        {"btLog", "acessar"},    {"btVip", "acesso VIP"},   {"btVp2", "acesso VIP"},
        {"btCrc", "criar"},      {"btNwa", "criar adv TR"}, {"btInt", "espelhar"},
        {"btEsp", "upload"},     {"btDow", "download"},     {"btEx1", "executar"},
        {"btEx2", "executar"}};
    for (const auto& [button, caption] : buttons) {
        QTest::newRow(button) << button << QAccessible::Button << QString::fromUtf8(caption);
    }
    QTest::newRow("btFim") << "btFim" << QAccessible::Button << "fechar";
    QTest::newRow("Image1") << "Image1" << QAccessible::Button << QStringLiteral("começar");
    QTest::newRow("Led") << "Led" << QAccessible::Indicator << "atividade";
    QTest::newRow("G1") << "G1" << QAccessible::ProgressBar << "progresso";
    QTest::newRow("Advs") << "Advs" << QAccessible::List << "adventures no servidor Trevanda";
    QTest::newRow("Advents") << "Advents" << QAccessible::List << "pastas locais";
    QTest::newRow("lsFiles") << "lsFiles" << QAccessible::List << "arquivos";
    // Each edit field is named by the caption beside it.
    const QList<std::pair<const char*, const char*>> fields{
        {"XLog", "Login:"},   {"XSen", "Senha:"},  {"Edit1", "Nome:"},      {"Edit2", "Prefixo:"},
        {"Edit14", "Login:"}, {"Edit15", "Senha"}, {"Edit17", "Seu nome:"}, {"Edit16", "E-mail:"}};
    for (const auto& [field, caption] : fields) {
        QTest::newRow(field) << field << QAccessible::EditableText << QString::fromUtf8(caption);
    }
}

void TestAccessibility::namesAndRoles() {
    QFETCH(QString, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    FormFixture fixture;
    QAccessibleInterface* accessible = accessibleOf(fixture, control);
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->role(), role);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    if (role == QAccessible::EditableText) {
        // And labelled by it: the relation a screen reader follows to the caption.
        const auto labels = accessible->relations(QAccessible::Label);
        // The count is checked before first() is used, which needs a list that is not empty. Each
        // entry pairs an interface with its relation, hence the second "first".
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->text(QAccessible::Name), name);
    }
}

void TestAccessibility::pressingAButtonClicksIt_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<Page>("from");
    QTest::addColumn<Page>("to");
    QTest::newRow("btGen") << "btGen" << Page::Abertura << Page::LoadAdv;
    QTest::newRow("btUsr") << "btUsr" << Page::Default << Page::NewConta;
    QTest::newRow("opening picture") << "Image1" << Page::Abertura << Page::Default;
}

// The press a screen reader offers is a click: through the guard, the status line cleared,
// the released face back afterwards.
void TestAccessibility::pressingAButtonClicksIt() {
    QFETCH(QString, control);
    QFETCH(Page, from);
    QFETCH(Page, to);
    FormFixture fixture;
    fixture.form->showPage(from);
    // A deep copy keeps the face from before the press, whatever the control paints afterwards.
    const QImage face = fixture.child<Picture>(control.toLatin1().constData())->image().copy();
    // Text is put in first, so that an empty status line after the press shows that the press
    // cleared it.
    fixture.form->setText(Ctl::Msg, QStringLiteral("antes"));
    QAccessibleActionInterface* actions = accessibleOf(fixture, control)->actionInterface();
    QVERIFY(actions != nullptr);
    // Press must be the only action; one more, such as setting the focus, would fail here.
    QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});

    actions->doAction(QAccessibleActionInterface::pressAction());

    QCOMPARE(fixture.form->currentPage(), to);
    QCOMPARE(fixture.child<Picture>(control.toLatin1().constData())->image(), face);
    if (control != QLatin1String("Image1")) {
        QCOMPARE(fixture.form->text(Ctl::Msg), QString());
    }
    QCOMPARE(fixture.errors, QStringList());

    // Another operation running drops it, as it drops a click.
    fixture.form->showPage(from);
    // The press happens inside the guarded call, so it arrives while another operation is running.
    // The page must stay where showPage() has just put it.
    QVERIFY(fixture.form->runGuarded(
        [&] { actions->doAction(QAccessibleActionInterface::pressAction()); }));
    QCOMPARE(fixture.form->currentPage(), from);
}

void TestAccessibility::gaugeTellsItsProgress() {
    FormFixture fixture;
    // The interface is fetched once and read again after the gauge changes, so it has to report
    // live values and not a snapshot.
    QAccessibleValueInterface* value =
        accessibleOf(fixture, QStringLiteral("G1"))->valueInterface();
    QVERIFY(value != nullptr);
    QCOMPARE(value->minimumValue().toInt(), 0);
    QCOMPARE(value->maximumValue().toInt(), 100);
    QCOMPARE(value->currentValue().toInt(), 0);
    fixture.form->setGaugeRange(0, 7);
    fixture.form->setGaugeProgress(5);
    // One step from 5 gives 6, still inside the range of 0 to 7.
    fixture.form->StepGauge();
    QCOMPARE(value->maximumValue().toInt(), 7);
    QCOMPARE(value->currentValue().toInt(), 6);
    // The user can't move it.
    value->setCurrentValue(1);
    // The progress is read from the widget itself: still 6 means that the attempt to set 1 changed
    // nothing.
    QCOMPARE(fixture.child<GaugeWidget>("G1")->progress(), 6);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
