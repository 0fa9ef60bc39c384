#include "app/ImageButton.h"

#include <utility>

ImageButton::ImageButton(QString hint, QWidget* parent) : Picture(parent), hint_(std::move(hint)) {
    resize(kWidth, kHeight);
    setFollowsImageSize(true);
    setCursor(Qt::DragMoveCursor);
    setActsAsButton(true);
    // A screen reader says the caption, the one text the button carries.
    setAccessibleName(hint_);
}
