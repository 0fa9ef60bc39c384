#include "app/NameOrder.h"

#include <QLocale>

QCollator nameOrder() {
    QLocale locale;
    if (locale.language() == QLocale::C) {
        // English has no collation rules of its own: ICU orders it by its root order, the one
        // meant for no language in particular.
        locale = QLocale(QLocale::English);
    }
    QCollator collator{locale};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}
