/*
 * Paints a black rectangle with the current colour inset by one pixel; the whole area is covered,
 * so Qt skips erasing it.
 */
#include "app/Lamp.h"

#include <QPainter>

LampWidget::LampWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LampWidget::setColour(const QColor& colour) {
    colour_ = colour;
    repaint();
}

void LampWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.fillRect(rect().adjusted(1, 1, -1, -1), colour_);
}
