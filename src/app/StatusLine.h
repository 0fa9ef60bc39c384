#pragma once

#include <QLabel>

// The status line Msg: a label that shows one line. A text with line breaks (CR LF, a lone CR
// or a lone LF, as replies come) keeps its first line where a one-line text shows; the rest
// is cut off, as the original's top-aligned one-line label did. text() stays the whole text.
class StatusLine : public QLabel {
    Q_OBJECT
  public:
    explicit StatusLine(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};
