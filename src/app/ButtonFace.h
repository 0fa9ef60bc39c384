#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

// The caption font of the image buttons: Arial, bold, 12 pixels high (9 points at 96 dpi).
QFont captionFont();

// Left edge of a caption `textWidth` wide centred on a face `faceWidth` wide; the half pixel
// is dropped toward zero, so a caption wider than the face starts at a small negative x.
constexpr int captionLeft(int faceWidth, int textWidth) {
    return (faceWidth - textWidth) / 2;
}

// A 24-bit copy of `face` with `caption` drawn in one line, no background box, the top-left
// of its text cell at (captionLeft + shiftX, top); whatever falls outside the face is cut off.
// `faceWidth` is the width of the button the face is for. `face` itself is left untouched.
QImage captionedFace(const QImage& face, int faceWidth, const QString& caption,
                     const QColor& colour, int shiftX, int top);
