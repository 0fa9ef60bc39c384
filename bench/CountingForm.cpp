#include "CountingForm.h"

void CountingForm::setText(Ctl control, const QString& text) {
    if (control == Ctl::Msg) {
        ++messages;
    }
    texts_.insert(control, text);
}

std::optional<QString> CountingForm::selectedAdventure() const {
    if (selected.isEmpty()) {
        return std::nullopt;
    }
    return selected;
}
