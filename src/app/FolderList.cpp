/*
 * Shows a path and its subfolders as one flat, indented list, rebuilt from folder_ after a move or
 * a refresh. Entering an item goes through enterItem to moveInto, which changes the working
 * folder, then folder_, then the rows. Choices reach `chosen` by two routes: clicks directly,
 * keyboard moves through the current row while userMove_ is set.
 */
#include "app/FolderList.h"

#include <QDir>
#include <QKeyEvent>
#include <algorithm>

#include "app/LineItemDelegate.h"
#include "app/NameOrder.h"

namespace {

constexpr int kIndentStep = 6;

}  // namespace

FolderList::FolderList(QWidget* parent) : LeftButtonList(parent) {
    setItemDelegate(new LineItemDelegate(22, 2, this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { emit chosen(item->text()); });
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { enterItem(item); });
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (userMove_ && row >= 0) {
            emit chosen(item(row)->text());
        }
    });
    // Must be set before rebuild, which reads it.
    folder_ = QDir::currentPath();
    rebuild();
}

bool FolderList::moveInto(const QString& path) {
    // The canonical path has links and ".." resolved and is empty when the folder doesn't exist.
    // folder_ changes after the working folder has, so a failure leaves both as they were.
    const QString target = QDir(path).canonicalPath();
    if (target.isEmpty() || !QDir::setCurrent(target)) {
        return false;
    }
    folder_ = target;
    rebuild();
    return true;
}

void FolderList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        enterItem(currentItem());
        event->accept();
        return;
    }
    // Set just while the base class handles the key, so row changes from the mouse, which
    // itemClicked already reports, aren't reported twice.
    userMove_ = true;
    QListWidget::keyPressEvent(event);
    userMove_ = false;
}

void FolderList::enterItem(QListWidgetItem* item) {
    if (item != nullptr) {
        // The path is read out of the item first, because moving rebuilds the list and deletes the
        // item; it must not be used afterwards.
        moveInto(item->data(kPathRole).toString());
    }
}

void FolderList::refresh() {
    const QListWidgetItem* chosen = currentItem();
    // Copied before rebuild deletes the items. If the path is gone, the selection stays where
    // rebuild puts it, on the current folder.
    const QString kept = chosen != nullptr ? chosen->data(kPathRole).toString() : QString();
    rebuild();
    const bool blocked = blockSignals(true);
    for (int row = 0; row < count(); ++row) {
        if (item(row)->data(kPathRole).toString() == kept) {
            setCurrentRow(row);
            break;
        }
    }
    blockSignals(blocked);
}

void FolderList::rebuild() {
    // The earlier state is put back at the end rather than plain false, so a caller that had
    // already blocked signals keeps them blocked.
    const bool blocked = blockSignals(true);
    clear();
    const QStringList parts = folder_.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    auto add = [this](const QString& text, const QString& path, int indent) {
        auto* entry = new QListWidgetItem(text, this);
        entry->setData(kPathRole, path);
        entry->setData(LineItemDelegate::kIndentRole, indent);
    };
    add(QStringLiteral("/"), QStringLiteral("/"), 0);
    QString path;
    for (int i = 0; i < parts.size(); ++i) {
        path += QLatin1Char('/') + parts.at(i);
        add(parts.at(i), path, (i + 1) * kIndentStep);
    }
    // Taken before the subfolders are added, so it is the current folder's row. For "/srv/games"
    // the rows are "/", "srv" and "games" with indents 0, 6 and 12; the row is 2 and the
    // subfolders get 18.
    const int currentRow = count() - 1;
    const QDir current(folder_);
    // Names the order finds equal (they differ in letter case only) keep their code order.
    QStringList children = current.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    std::stable_sort(children.begin(), children.end(), nameOrder());
    for (const QString& child : children) {
        add(child, current.filePath(child), static_cast<int>(parts.size() + 1) * kIndentStep);
    }
    setCurrentRow(currentRow);
    blockSignals(blocked);
}
