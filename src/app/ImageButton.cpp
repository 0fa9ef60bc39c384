#include "app/ImageButton.h"

ImageButton::ImageButton(const QString& hint, QWidget* parent) : Picture(parent), hint_(hint) {
    resize(kWidth, kHeight);
    setFollowsImageSize(true);
    setCursor(Qt::DragMoveCursor);
}
