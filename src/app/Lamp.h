#pragma once

#include <QColor>
#include <QWidget>

// The activity lamp: a filled rectangle with a one-pixel black outline.
class LampWidget : public QWidget {
    Q_OBJECT
  public:
    explicit LampWidget(QWidget* parent = nullptr);

    QColor colour() const { return colour_; }
    // Sets the fill and repaints at once, so the change shows while an operation keeps the
    // window busy.
    void setColour(const QColor& colour);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor colour_{128, 0, 0};
};
