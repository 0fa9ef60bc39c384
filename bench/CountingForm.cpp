/*
 * Keeps the latest status text and reports an empty selection as no selection.
 */
#include "CountingForm.h"

void CountingForm::setStatus(const QString& text) {
    ++messages;
    status = text;
}

std::optional<QString> CountingForm::selectedAdventure() const {
    if (selected.isEmpty()) {
        return std::nullopt;
    }
    return selected;
}
