/*
 * Replaces the label's own painting so that only the first line of its text is drawn, while the
 * stored text stays untouched.
 */
#include "app/StatusLine.h"

#include <QPainter>
#include <QStyle>

namespace {

// Stops at the first CR or LF: "OK\r\nmore" gives "OK", and a text that begins with a break gives
// an empty line.
QString firstLine(const QString& text) {
    qsizetype end = 0;
    while (end < text.size() && text.at(end) != QLatin1Char('\r') &&
           text.at(end) != QLatin1Char('\n')) {
        ++end;
    }
    return text.left(end);
}

}  // namespace

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {}

void StatusLine::paintEvent(QPaintEvent*) {
    // Drawn as a plain-text label draws itself, with the first line only.
    QPainter painter(this);
    drawFrame(&painter);
    const int flags = static_cast<int>(QStyle::visualAlignment(Qt::LeftToRight, alignment()) |
                                       Qt::TextForceLeftToRight);
    style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(),
                          firstLine(text()), foregroundRole());
}
