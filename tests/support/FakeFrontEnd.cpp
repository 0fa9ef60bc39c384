/*
 * Holds the parts of the fake front end that need more than one assignment: starting values, gauge
 * steps, the sorted list and event rounds. They work on the public members that the tests set and
 * read.
 */
#include "support/FakeFrontEnd.h"

#include <algorithm>

FakeFrontEnd::FakeFrontEnd() {
    for (AccountField field :
         {AccountField::Login, AccountField::FullName, AccountField::Email, AccountField::Index,
          AccountField::Vip, AccountField::Elements, AccountField::Cda, AccountField::ValidUntil}) {
        account[field] = QStringLiteral("...");
    }
    for (FileKind kind :
         {FileKind::Scripts, FileKind::Objects, FileKind::Pictures, FileKind::Sounds}) {
        localCounts[kind] = QStringLiteral("...");
        serverCounts[kind] = QStringLiteral("...");
    }
}

void FakeFrontEnd::setGaugeRange(int minimum, int maximum) {
    gaugeMin = minimum;
    gaugeMax = maximum;
}

void FakeFrontEnd::stepGauge() {
    ++gaugeSteps;
    // The step is capped at the larger bound: from 4 in a range of 0 to 5, two steps give 5, not
    // 6.
    gaugeProgress = std::min(gaugeProgress + 1, std::max(gaugeMax, gaugeMin));
}

void FakeFrontEnd::addAdventure(const QString& line) {
    // Sorted ignoring case, as the window's list keeps them.
    auto at = std::upper_bound(
        adventures.begin(), adventures.end(), line,
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // Upper bound puts a line after its equals, so "jogo" added after "Jogo" follows it.
    adventures.insert(at, line);
}

std::optional<QString> FakeFrontEnd::selectedAdventure() const {
    if (selectedRow < 0 || selectedRow >= adventures.size()) {
        return std::nullopt;
    }
    return adventures.at(selectedRow);
}

void FakeFrontEnd::processPendingEvents() {
    ++eventRounds;
    // The status is noted first, so that a hook which sets a new one does not alter this round's
    // entry.
    messagesAtEvents << status;
    if (onProcessEvents) {
        onProcessEvents();
    }
}
