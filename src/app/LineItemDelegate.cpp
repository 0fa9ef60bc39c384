/*
 * Paints a list row itself, without the platform style: background, then text, then the focus
 * outline on top.
 */
#include "app/LineItemDelegate.h"

#include <QPainter>

QSize LineItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), itemHeight_};
}

void LineItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QPalette& palette = option.palette;
    painter->save();
    painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
    painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
    painter->setFont(option.font);
    // An item without this role gives an invalid QVariant, whose toInt() is 0. With a margin of 4,
    // an indent of 10 starts the text at 14.
    const int indent = index.data(kIndentRole).toInt();
    const QRect textRect = option.rect.adjusted(leftMargin_ + indent, 0, 0, 0);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        painter->setPen(QPen(palette.text().color(), 1, Qt::DotLine));
        // A one-pixel pen draws one pixel beyond the rectangle's width and height, so it is shrunk
        // to stay inside the row.
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}
