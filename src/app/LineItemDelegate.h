#pragma once

#include <QStyledItemDelegate>

// Draws every item of a list as one line of text of a fixed height, a few pixels from the
// item's left edge and centred vertically. An item may carry an indent in Qt::UserRole + 1.
class LineItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    static constexpr int kIndentRole = Qt::UserRole + 1;

    LineItemDelegate(int itemHeight, int leftMargin, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), itemHeight_(itemHeight), leftMargin_(leftMargin) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  private:
    int itemHeight_;
    int leftMargin_;
};
