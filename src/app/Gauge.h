#pragma once

#include <QWidget>

// The progress gauge: a bar with a one-pixel black border, blue for the done part, orange for
// the rest, no text. Progress always lies within the range. A range whose maximum is not
// above its minimum (empty or inverted) shows an empty bar, and its progress is the minimum.
class GaugeWidget : public QWidget {
    Q_OBJECT
  public:
    explicit GaugeWidget(QWidget* parent = nullptr);

    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    int progress() const { return progress_; }

    // Each change repaints at once.
    void setRange(int minimum, int maximum);
    void setProgress(int progress);
    // One more, never past the maximum.
    void step();

    // The width of the blue part inside the border.
    int filledWidth() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void clampProgress();
    void showChange();

    int minimum_ = 0;
    int maximum_ = 100;
    int progress_ = 0;
};
