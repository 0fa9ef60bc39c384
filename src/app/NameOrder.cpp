#include "app/NameOrder.h"

#include <QLocale>

QCollator nameOrder() {
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}
