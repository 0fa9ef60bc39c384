#pragma once

#include <QImage>

// The code that draws the window's art. The build runs it once and compiles the pictures in
// (see StoredArt.h); the program never paints them at start-up.
namespace Art {

QImage background();           // 870 x 520: the window's background and frame
QImage opening();              // 740 x 440: the opening picture
QImage closeFace(bool down);   // 30 x 22: the close button, released or pressed
QImage buttonFace(bool down);  // 90 x 24: a plain button face, raised or sunk, no text

}  // namespace Art
