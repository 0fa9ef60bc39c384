/*
 * Carries out the operations' ports by passing each call to the form, with small switches that
 * turn an account field, file kind or view into a control or page. No value is kept here: the
 * controls are the storage, so what an operation writes to a label is what a later read of that
 * label returns. The roles map to the same controls as in WindowFrontEnd.cpp, so moving a role to
 * another control means changing both places.
 */
#include "app/WindowPorts.h"

#include "app/TForm1.h"

namespace {

// Used for reading and writing alike, which keeps accountField and setAccountField on the same
// label. ValidUntil breaks out to the return at the end, as does a value outside the enum.
Ctl accountLabel(AccountField field) {
    switch (field) {
        case AccountField::Login:
            return Ctl::lbLog;
        case AccountField::FullName:
            return Ctl::lbNome;
        case AccountField::Email:
            return Ctl::lbEmail;
        case AccountField::Index:
            return Ctl::lbIdx;
        case AccountField::Vip:
            return Ctl::lbVip;
        case AccountField::Elements:
            return Ctl::lbTotCri;
        case AccountField::Cda:
            return Ctl::lbCda;
        case AccountField::ValidUntil:
            break;
    }
    return Ctl::lbValid;
}

// Sounds breaks to the final return, so a new FileKind without a case would land on the Sounds
// label and overwrite its count.
Ctl localCountLabel(FileKind kind) {
    switch (kind) {
        case FileKind::Scripts:
            return Ctl::lbTotScp;
        case FileKind::Objects:
            return Ctl::lbTotObj;
        case FileKind::Pictures:
            return Ctl::lbTotImg;
        case FileKind::Sounds:
            break;
    }
    return Ctl::lbTotSom;
}

// Counterpart of localCountLabel for the server side; the two label sets are separate, so writing
// a server count leaves the local one alone.
Ctl serverCountLabel(FileKind kind) {
    switch (kind) {
        case FileKind::Scripts:
            return Ctl::lbTtmScp;
        case FileKind::Objects:
            return Ctl::lbTtmObj;
        case FileKind::Pictures:
            return Ctl::lbTtmImg;
        case FileKind::Sounds:
            break;
    }
    return Ctl::lbTtmSom;
}

Page pageOf(View view) {
    switch (view) {
        case View::Login:
            return Page::Default;
        case View::Account:
            return Page::Trevanda;
        case View::Transfer:
            break;
    }
    return Page::UpdDwn;
}

}  // namespace

void WindowPorts::setStatus(const QString& text) {
    form_.setText(Ctl::Msg, text);
}

void WindowPorts::paintStatus() {
    form_.repaint(Ctl::Msg);
}

void WindowPorts::setLamp(Lamp colour) {
    form_.setLamp(colour);
}

void WindowPorts::setGaugeVisible(bool visible) {
    form_.setGaugeVisible(visible);
}

void WindowPorts::setGaugeRange(int minimum, int maximum) {
    form_.setGaugeRange(minimum, maximum);
}

void WindowPorts::setGaugeProgress(int progress) {
    form_.setGaugeProgress(progress);
}

void WindowPorts::stepGauge() {
    form_.StepGauge();
}

void WindowPorts::processPendingEvents() {
    form_.processEvents();
}

QString WindowPorts::loginEntered() const {
    return form_.text(Ctl::XLog);
}

QString WindowPorts::passwordEntered() const {
    return form_.text(Ctl::XSen);
}

// Returns the label's text as it stands, so a field not yet written gives whatever the label
// started with.
QString WindowPorts::accountField(AccountField field) const {
    return form_.text(accountLabel(field));
}

void WindowPorts::setAccountField(AccountField field, const QString& value) {
    form_.setText(accountLabel(field), value);
}

QString WindowPorts::newAccountLogin() const {
    return form_.text(Ctl::Edit14);
}

QString WindowPorts::newAccountPassword() const {
    return form_.text(Ctl::Edit15);
}

QString WindowPorts::newAccountEmail() const {
    return form_.text(Ctl::Edit16);
}

QString WindowPorts::newAccountName() const {
    return form_.text(Ctl::Edit17);
}

QString WindowPorts::newAdventureName() const {
    return form_.text(Ctl::Edit1);
}

QString WindowPorts::newAdventurePrefix() const {
    return form_.text(Ctl::Edit2);
}

void WindowPorts::clearAdventures() {
    form_.clearAdventures();
}

void WindowPorts::addAdventure(const QString& line) {
    form_.addAdventure(line);
}

std::optional<QString> WindowPorts::selectedAdventure() const {
    return form_.selectedAdventure();
}

// Reads back the label that setLocalAdventure writes; this class holds no other copy of the name.
QString WindowPorts::localAdventure() const {
    return form_.text(Ctl::lbNog);
}

void WindowPorts::setLocalAdventure(const QString& name) {
    form_.setText(Ctl::lbNog, name);
}

void WindowPorts::setLocalCount(FileKind kind, int count) {
    // QString::number gives plain digits without locale grouping: 1234 becomes "1234".
    form_.setText(localCountLabel(kind), QString::number(count));
}

void WindowPorts::offerCounting(bool offered) {
    form_.setIntegrateVisible(offered);
}

void WindowPorts::setServerAdventureName(const QString& name) {
    form_.setText(Ctl::lbNma, name);
}

// The prefix shares this label with setServerPrefix, so a change to how it is displayed also
// changes what operations read.
QString WindowPorts::serverPrefix() const {
    return form_.text(Ctl::lbPfx);
}

void WindowPorts::setServerPrefix(const QString& prefix) {
    form_.setText(Ctl::lbPfx, prefix);
}

void WindowPorts::setServerCount(FileKind kind, int count) {
    form_.setText(serverCountLabel(kind), QString::number(count));
}

void WindowPorts::showView(View view) {
    form_.showPage(pageOf(view));
}

void WindowPorts::launch(const QString& target, const QString& parameters) {
    form_.OpenWithShell(target, parameters);
}
