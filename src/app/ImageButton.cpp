#include "app/ImageButton.h"

#include <utility>

ImageButton::ImageButton(QString hint, QWidget* parent) : Picture(parent), hint_(std::move(hint)) {
    resize(kWidth, kHeight);
    setFollowsImageSize(true);
    setCursor(Qt::DragMoveCursor);
}
