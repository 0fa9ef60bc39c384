/*
 * Keeps a progress value inside a range and paints it as a two-colour bar. A change of range or
 * progress is stored, clamped and then painted synchronously, so the bar moves even while a long
 * operation holds the event loop. Painting asks filledWidth() for the blue part, which relies on
 * the clamping done before it.
 */
#include "app/Gauge.h"

#include <QAccessible>
#include <QPainter>
#include <algorithm>

GaugeWidget::GaugeWidget(QWidget* parent) : QWidget(parent) {
    // paintEvent() covers the whole rectangle, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GaugeWidget::setRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    clampProgress();
    showChange();
}

void GaugeWidget::setProgress(int progress) {
    progress_ = progress;
    clampProgress();
    showChange();
}

void GaugeWidget::step() {
    if (progress_ < maximum_) {
        ++progress_;
    }
    clampProgress();
    showChange();
}

void GaugeWidget::clampProgress() {
    // std::clamp is undefined when its low bound is above its high one, so an inverted range must
    // not reach it.
    progress_ = maximum_ > minimum_ ? std::clamp(progress_, minimum_, maximum_) : minimum_;
}

void GaugeWidget::showChange() {
    repaint();
    // A screen reader that listens hears the progress as it moves.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, progress_);
        QAccessible::updateAccessibility(&event);
    }
}

int GaugeWidget::filledWidth() const {
    const int inner = std::max(0, width() - 2);
    if (maximum_ <= minimum_) {
        return 0;
    }
    // 64 bits keep the difference and the product from overflowing int. Range 0 to 100, progress
    // 50 and width 202 give 50 * 200 / 100 = 100 pixels.
    const qint64 done = qint64(progress_) - minimum_;
    const qint64 span = qint64(maximum_) - minimum_;
    return int(done * inner / span);
}

void GaugeWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    painter.fillRect(inner, QColor(255, 128, 0));
    const int filled = filledWidth();
    if (filled > 0) {
        painter.fillRect(QRect(inner.left(), inner.top(), filled, inner.height()),
                         QColor(0, 0, 255));
    }
}
