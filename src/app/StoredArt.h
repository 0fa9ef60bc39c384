#pragma once

#include <QImage>

#include "app/ArtCatalogue.h"

// A piece of the art as the build drew it into the resources: the same pixels the drawing
// code makes, read in place instead of painted. Stops the program with a message when the
// resources don't hold the piece whole, uncompressed and word-aligned: the build is broken.
QImage storedArt(Art::Piece piece);
