#include "app/WindowFrontEnd.h"

#include "app/TForm1.h"
#include "session/SessionState.h"

namespace {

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

Ctl inputControl(Input which) {
    switch (which) {
        case Input::Login:
            return Ctl::XLog;
        case Input::Password:
            return Ctl::XSen;
        case Input::NewAccountLogin:
            return Ctl::Edit14;
        case Input::NewAccountPassword:
            return Ctl::Edit15;
        case Input::NewAccountEmail:
            return Ctl::Edit16;
        case Input::NewAccountName:
            return Ctl::Edit17;
        case Input::NewAdventureName:
            return Ctl::Edit1;
        case Input::NewAdventurePrefix:
            break;
    }
    return Ctl::Edit2;
}

// A value never written shows as the labels start: "...".
QString shownValue(const std::optional<QString>& value) {
    return value ? *value : QStringLiteral("...");
}

template <typename Key>
QString shownNumber(const QHash<Key, int>& values, Key key) {
    return values.contains(key) ? QString::number(values.value(key)) : QStringLiteral("...");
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

QString WindowFrontEnd::input(Input which) const {
    return form_.text(inputControl(which));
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
    const FileKind kinds[] = {FileKind::Scripts, FileKind::Objects, FileKind::Pictures,
                              FileKind::Sounds};
    switch (part) {
        case StatePart::Account:
            for (AccountField field :
                 {AccountField::Login, AccountField::FullName, AccountField::Email,
                  AccountField::Index, AccountField::Vip, AccountField::Elements, AccountField::Cda,
                  AccountField::ValidUntil}) {
                form_.setText(accountLabel(field), state.account.contains(field)
                                                       ? state.account.value(field)
                                                       : QStringLiteral("..."));
            }
            return;
        case StatePart::Catalogue:
            form_.clearAdventures();
            for (const QString& line : state.catalogue) {
                form_.addAdventure(line);
            }
            return;
        case StatePart::Local:
            form_.setText(Ctl::lbNog, shownValue(state.localName));
            for (FileKind kind : kinds) {
                form_.setText(localCountLabel(kind), shownNumber(state.localCounts, kind));
            }
            form_.setIntegrateVisible(state.countingOffered);
            return;
        case StatePart::Server:
            form_.setText(Ctl::lbNma, shownValue(state.serverName));
            form_.setText(Ctl::lbPfx, shownValue(state.serverPrefix));
            for (FileKind kind : kinds) {
                form_.setText(serverCountLabel(kind), shownNumber(state.serverCounts, kind));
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
