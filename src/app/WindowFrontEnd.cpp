/*
 * Connects the session to the form: it reads typed input from the controls and copies parts of the
 * shared SessionState onto the labels. The tables pair roles with controls, and the input lookup
 * and the label updates walk them, so a new field or file kind needs a row here. State flows one
 * way, from SessionState to the labels; the labels are not read back. The session must update its
 * state before it calls stateChanged, because the new values are fetched from the form's shared
 * state at that moment.
 */
#include "app/WindowFrontEnd.h"

#include <utility>

#include "app/TForm1.h"
#include "session/SessionState.h"

namespace {

// Which control shows or holds each value.
const std::pair<AccountField, Ctl> kAccountLabels[] = {
    {AccountField::Login, Ctl::lbLog},   {AccountField::FullName, Ctl::lbNome},
    {AccountField::Email, Ctl::lbEmail}, {AccountField::Index, Ctl::lbIdx},
    {AccountField::Vip, Ctl::lbVip},     {AccountField::Elements, Ctl::lbTotCri},
    {AccountField::Cda, Ctl::lbCda},     {AccountField::ValidUntil, Ctl::lbValid}};
// A kind without a row here would have no label updated in the Local part, with no error.
const std::pair<FileKind, Ctl> kLocalCounts[] = {{FileKind::Scripts, Ctl::lbTotScp},
                                                 {FileKind::Objects, Ctl::lbTotObj},
                                                 {FileKind::Pictures, Ctl::lbTotImg},
                                                 {FileKind::Sounds, Ctl::lbTotSom}};
const std::pair<FileKind, Ctl> kServerCounts[] = {{FileKind::Scripts, Ctl::lbTtmScp},
                                                  {FileKind::Objects, Ctl::lbTtmObj},
                                                  {FileKind::Pictures, Ctl::lbTtmImg},
                                                  {FileKind::Sounds, Ctl::lbTtmSom}};
// Searched from the top by input(), so the first row for an input counts.
const std::pair<Input, Ctl> kInputs[] = {{Input::Login, Ctl::XLog},
                                         {Input::Password, Ctl::XSen},
                                         {Input::NewAccountLogin, Ctl::Edit14},
                                         {Input::NewAccountPassword, Ctl::Edit15},
                                         {Input::NewAccountEmail, Ctl::Edit16},
                                         {Input::NewAccountName, Ctl::Edit17},
                                         {Input::NewAdventureName, Ctl::Edit1},
                                         {Input::NewAdventurePrefix, Ctl::Edit2}};

// A value never written shows as the labels start: "...".
const QString kNeverWritten = QStringLiteral("...");

template <typename Key>
QString shownNumber(const QHash<Key, int>& values, Key key) {
    // Tells a stored zero from a missing count: 0 shows as "0", a kind not in the hash as "...".
    return values.contains(key) ? QString::number(values.value(key)) : kNeverWritten;
}

Page pageOf(View view) {
    switch (view) {
        case View::Login:
            return Page::Default;
        case View::Account:
            return Page::Trevanda;
        case View::Transfer:
            // Transfer leaves the switch and takes the return below, which also gives the function
            // a result for a value outside the enum.
            break;
    }
    return Page::UpdDwn;
}

}  // namespace

QString WindowFrontEnd::input(Input which) const {
    for (const auto& [input, control] : kInputs) {
        if (input == which) {
            return form_.text(control);
        }
    }
    // Reached for an input with no row in kInputs; the caller gets an empty string, just as from
    // an empty edit.
    return {};
}

std::optional<QString> WindowFrontEnd::pickedAdventure() const {
    return form_.selectedAdventure();
}

void WindowFrontEnd::setStatus(const QString& text) {
    form_.setText(Ctl::Msg, text);
}

void WindowFrontEnd::paintStatus() {
    form_.repaint(Ctl::Msg);
}

void WindowFrontEnd::setLamp(Lamp colour) {
    form_.setLamp(colour);
}

void WindowFrontEnd::setGaugeVisible(bool visible) {
    form_.setGaugeVisible(visible);
}

void WindowFrontEnd::setGaugeRange(int minimum, int maximum) {
    form_.setGaugeRange(minimum, maximum);
}

void WindowFrontEnd::setGaugeProgress(int progress) {
    form_.setGaugeProgress(progress);
}

void WindowFrontEnd::stepGauge() {
    form_.StepGauge();
}

void WindowFrontEnd::processPendingEvents() {
    form_.processEvents();
}

void WindowFrontEnd::stateChanged(StatePart part) {
    const SessionState& state = form_.sharedState();
    switch (part) {
        case StatePart::Account:
            for (const auto& [field, label] : kAccountLabels) {
                // A field missing from the account shows "...", while one stored as empty text
                // shows empty.
                form_.setText(label, state.account.value(field, kNeverWritten));
            }
            return;
        case StatePart::Catalogue:
            // Rows are added one by one, so without clearing first the old list would stay beside
            // the new one.
            form_.clearAdventures();
            for (const QString& line : state.catalogue) {
                form_.addAdventure(line);
            }
            return;
        case StatePart::Local:
            form_.setText(Ctl::lbNog, state.localName.value_or(kNeverWritten));
            for (const auto& [kind, label] : kLocalCounts) {
                form_.setText(label, shownNumber(state.localCounts, kind));
            }
            // The integrate control follows countingOffered on each Local update, so a change to
            // that flag needs a StatePart::Local notice to reach the window.
            form_.setIntegrateVisible(state.countingOffered);
            return;
        case StatePart::Server:
            form_.setText(Ctl::lbNma, state.serverName.value_or(kNeverWritten));
            form_.setText(Ctl::lbPfx, state.serverPrefix.value_or(kNeverWritten));
            for (const auto& [kind, label] : kServerCounts) {
                form_.setText(label, shownNumber(state.serverCounts, kind));
            }
            return;
    }
}

void WindowFrontEnd::showView(View view) {
    form_.showPage(pageOf(view));
}

void WindowFrontEnd::launch(const QString& target, const QString& parameters) {
    form_.OpenWithShell(target, parameters);
}
