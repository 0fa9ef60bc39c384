#pragma once

#include <QListWidget>
#include <QString>
#include <optional>

// The service adventure list Advs: kept sorted ignoring letter case as lines are added; empty
// lines are kept. A double-click anywhere in it is reported, as the list's own event.
class AdventureList : public QListWidget {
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
};
