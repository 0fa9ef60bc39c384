/*
 * Keeps the latest status line, resolves the selected row and forwards launches.
 */
#include "cli/CliPorts.h"

void CliPorts::setStatus(const QString& text) {
    status = text;
    if (onStatus) {
        onStatus(text);
    }
}

std::optional<QString> CliPorts::selectedAdventure() const {
    // Checked on each call, since the list can shrink while selectedRow stays.
    if (selectedRow < 0 || selectedRow >= adventures.size()) {
        return std::nullopt;
    }
    return adventures.at(selectedRow);
}

void CliPorts::launch(const QString& target, const QString&) {
    if (onLaunch) {
        onLaunch(target);
    }
}
