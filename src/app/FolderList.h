#pragma once

#include <QString>

#include "app/LeftButtonList.h"

// The local folder list Advents: the root "/", each folder on the path down to the current
// folder, then the current folder's subfolders in name order; every item is a bare folder name.
// Hidden folders are left out. A double-click or Enter on an item moves into that folder,
// which becomes the process's working folder too. A selection the user makes (mouse or
// keyboard) is reported with the item's text; the selection the list sets itself after moving
// is not.
class FolderList : public LeftButtonList {
    Q_OBJECT
  public:
    static constexpr int kPathRole = Qt::UserRole;

    explicit FolderList(QWidget* parent = nullptr);

    // The folder the list shows: the working folder when it was built.
    QString folder() const { return folder_; }
    // Moves into `path`; false (and nothing changes) when it can't be entered.
    bool moveInto(const QString& path);
    // Reads the folder again (folders made or removed since), the chosen item kept chosen while
    // it is still there; nothing is reported.
    void refresh();

  signals:
    void chosen(const QString& item);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void rebuild();
    void enterItem(QListWidgetItem* item);

    QString folder_;
    bool userMove_ = false;
};
