/*
 * Keeps the window's state in plain members that a test can set and read. Texts go into a table,
 * while repaints and event rounds also leave a history. The gauge and the adventure list follow
 * rules of their own, and a hook lets a test act while the core processes events.
 */
#include "support/FakeForm.h"

#include <algorithm>

FakeForm::FakeForm() {
    // Every value label starts with "...".
    for (Ctl c : {Ctl::lbNome, Ctl::lbEmail, Ctl::lbIdx, Ctl::lbLog, Ctl::lbVip, Ctl::lbTotCri,
                  Ctl::lbCda, Ctl::lbValid, Ctl::lbNog, Ctl::lbTotScp, Ctl::lbTotObj,
                  Ctl::lbTotImg, Ctl::lbTotSom, Ctl::lbNma, Ctl::lbPfx, Ctl::lbTtmScp,
                  Ctl::lbTtmObj, Ctl::lbTtmImg, Ctl::lbTtmSom}) {
        texts[c] = QStringLiteral("...");
    }
}

void FakeForm::repaint(Ctl control) {
    if (control == Ctl::Msg) {
        paintedMessages << texts.value(Ctl::Msg);
    }
}

void FakeForm::setGaugeRange(int minimum, int maximum) {
    gaugeMin = minimum;
    gaugeMax = maximum;
}

void FakeForm::StepGauge() {
    ++gaugeSteps;
    // The progress stops at the maximum while the steps go on: with a range of 0 to 2, three steps
    // from 0 give progress 2 and gaugeSteps 3.
    gaugeProgress = std::min(gaugeProgress + 1, std::max(gaugeMax, gaugeMin));
}

void FakeForm::addAdventure(const QString& line) {
    // Sorted ignoring case, as the window's list keeps them.
    auto at = std::upper_bound(adventures.begin(), adventures.end(), line,
                               [](const QString& a, const QString& b) {
                                   return a.compare(b, Qt::CaseInsensitive) < 0;
                               });
    // An equal line goes after those already there, so duplicates are kept.
    adventures.insert(at, line);
}

std::optional<QString> FakeForm::selectedAdventure() const {
    // A row of -1, or one left past the end of a shortened list, means no selection.
    if (selectedRow < 0 || selectedRow >= adventures.size()) {
        return std::nullopt;
    }
    return adventures.at(selectedRow);
}

void FakeForm::processEvents() {
    ++eventRounds;
    // Noted before the hook, which may change the text.
    messagesAtEvents << texts.value(Ctl::Msg);
    if (onProcessEvents) {
        onProcessEvents();
    }
}
