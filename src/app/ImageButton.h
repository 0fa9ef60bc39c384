#pragma once

#include <QString>

#include "app/Picture.h"

// A push button drawn as a picture: its face is rebuilt from a template on every change and
// its caption is its hint text. Mouse only; it never takes the keyboard focus, and the hint
// is never shown as a tooltip.
class ImageButton : public Picture {
    Q_OBJECT
  public:
    static constexpr int kWidth = 90;
    static constexpr int kHeight = 24;

    explicit ImageButton(QString hint, QWidget* parent = nullptr);

    const QString& hint() const { return hint_; }

  private:
    QString hint_;
};
