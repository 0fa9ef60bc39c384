#include "app/Picture.h"

#include <QMouseEvent>
#include <QPainter>

Picture::Picture(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void Picture::setImage(const QImage& image) {
    image_ = image;
    if (followsImage_ && !image_.isNull()) {
        resize(image_.deviceIndependentSize().toSize());
    }
}

void Picture::click() {
    const QPoint centre = rect().center();
    emit pressed(Qt::LeftButton, centre);
    emit clicked();
    emit released(Qt::LeftButton, centre);
}

void Picture::paintEvent(QPaintEvent*) {
    if (image_.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
}

void Picture::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        leftMayClick_ = true;
    }
    emit pressed(event->button(), event->position().toPoint());
    event->accept();
}

void Picture::mouseDoubleClickEvent(QMouseEvent* event) {
    // Depending on the platform the second press arrives as a press followed by this event,
    // or as this event alone; either way it is a press and its release clicks nothing.
    leftMayClick_ = false;
    emit pressed(event->button(), event->position().toPoint());
    event->accept();
}

void Picture::mouseMoveEvent(QMouseEvent* event) {
    emit moved(event->position().toPoint());
    event->accept();
}

void Picture::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        const bool click = leftMayClick_ && rect().contains(at);
        leftMayClick_ = false;
        if (click) {
            emit clicked();
        }
    }
    emit released(event->button(), at);
    event->accept();
}
