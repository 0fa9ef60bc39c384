#pragma once

#include <QListWidget>

// A list that answers the left mouse button only: a press, release or double-click of any
// other button neither selects nor reaches the list's handlers, as in the original's list
// boxes.
class LeftButtonList : public QListWidget {
    Q_OBJECT
  public:
    explicit LeftButtonList(QWidget* parent = nullptr);

  protected:
    bool viewportEvent(QEvent* event) override;
};
