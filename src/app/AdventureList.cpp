/*
 * A list that keeps itself sorted by inserting each added line at its place, found by binary
 * search with the collator made at construction. The search relies on the lines already being in
 * that order, so lines must come in through addSorted.
 */
#include "app/AdventureList.h"

#include "app/LineItemDelegate.h"
#include "app/NameOrder.h"

AdventureList::AdventureList(QWidget* parent) : LeftButtonList(parent), order_(nameOrder()) {
    setItemDelegate(new LineItemDelegate(24, 2, this));
    setUniformItemSizes(true);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void AdventureList::addSorted(const QString& line) {
    // After the last line that sorts before or equal to it, like a sorted list box.
    int low = 0;
    // Lines before low sort before or equal to the new one, lines from high on sort after it.
    // Adding "b" to "a", "b", "c": middle 1 gives low 2, middle 2 gives high 2, so it goes in at
    // 2, after its equal.
    int high = count();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (order_.compare(item(middle)->text(), line) <= 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    insertItem(low, line);
}

std::optional<QString> AdventureList::selectedLine() const {
    const QListWidgetItem* current = currentItem();
    // An item can be current without being selected, so both are checked. An empty line that is
    // selected gives an empty string, not nullopt.
    if (current == nullptr || !current->isSelected()) {
        return std::nullopt;
    }
    return current->text();
}

QStringList AdventureList::lines() const {
    QStringList result;
    for (int i = 0; i < count(); ++i) {
        result << item(i)->text();
    }
    return result;
}

void AdventureList::setFlat() {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
}

void AdventureList::mouseDoubleClickEvent(QMouseEvent* event) {
    QListWidget::mouseDoubleClickEvent(event);
    emit listDoubleClicked();
}
