#pragma once

#include <QCollator>
#include <QString>
#include <optional>

#include "app/LeftButtonList.h"

// The service adventure list Advs: kept in name order (the user's locale, letter case ignored)
// as lines are added; empty lines are kept. A left double-click anywhere in it is reported, as
// the list's own event.
class AdventureList : public LeftButtonList {
    Q_OBJECT
  public:
    explicit AdventureList(QWidget* parent = nullptr);

    void addSorted(const QString& line);
    std::optional<QString> selectedLine() const;
    QStringList lines() const;
    // Thin single-line border instead of the sunken edge.
    void setFlat();

  signals:
    void listDoubleClicked();

  protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    QCollator order_;
};
