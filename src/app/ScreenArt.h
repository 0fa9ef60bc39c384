#pragma once

#include <QImage>

#include "app/ArtCatalogue.h"

// A piece of the art for a screen of the given device pixel ratio: the stored pixels at 1,
// so start-up paints nothing; at any other ratio drawn anew with that many device pixels per
// pixel of the window, as sharp as the text beside it.
QImage screenArt(Art::Piece piece, qreal ratio);
