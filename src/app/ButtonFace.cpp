/*
 * Draws a caption onto a copy of a button face, centred by the measured width of the text and then
 * shifted as asked.
 */
#include "app/ButtonFace.h"

#include <QFontMetrics>
#include <QPainter>

QFont captionFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setBold(true);
    return font;
}

QImage captionedFace(const QImage& face, int faceWidth, const QString& caption,
                     const QColor& colour, int shiftX, int top) {
    // The painter detaches the copy, so the template keeps its pixels.
    QImage copy = face.convertToFormat(QImage::Format_RGB888);
    if (caption.isEmpty()) {
        return copy;
    }
    const QFont font = captionFont();
    const QFontMetrics metrics(font);
    const int x = captionLeft(faceWidth, metrics.horizontalAdvance(caption)) + shiftX;
    QPainter painter(&copy);
    painter.setFont(font);
    painter.setPen(colour);
    painter.setBrush(Qt::NoBrush);
    // drawText takes the baseline, so the ascent is added to turn `top` into one. A caption 41
    // wide on a face of 90 starts at 24 plus shiftX.
    painter.drawText(QPoint(x, top + metrics.ascent()), caption);
    return copy;
}
