#pragma once

#include <QImage>

// The code that draws the window's art, in pixels of the window: `ratio` device pixels to each
// (2 on a HiDPI screen), the image's size that many times the one given here. The build runs
// it at ratio 1 and compiles the pictures in (see StoredArt.h); the program draws only for
// screens of other ratios (ScreenArt.h).
namespace Art {

QImage background(qreal ratio = 1);             // 870 x 520: the window's background and frame
QImage opening(qreal ratio = 1);                // 740 x 440: the opening picture
QImage closeFace(bool down, qreal ratio = 1);   // 30 x 22: the close button, released or pressed
QImage buttonFace(bool down, qreal ratio = 1);  // 90 x 24: a plain button face, raised or sunk

}  // namespace Art
