#pragma once

#include <QImage>
#include <QSize>
#include <span>

namespace Art {

enum class Piece { Background, Opening, CloseUp, CloseDown, ButtonUp, ButtonDown };

// One piece of the window's art: its size, the resource file the build stores it in and the
// code that draws it at a device pixel ratio (the build stores what it draws at 1).
struct CatalogueEntry {
    Piece piece;
    QSize size;
    const char* file;
    QImage (*draw)(qreal ratio);
};

// Every piece, once each.
std::span<const CatalogueEntry> catalogue();

// Pieces are stored as their pixels: rows of Format_RGB32 (one native 32-bit word per pixel,
// no padding), the build running the drawing code on the machine it builds for. They are
// compiled in uncompressed and shown where they lie: nothing to decode, copy or draw.
inline constexpr QImage::Format kStoredFormat = QImage::Format_RGB32;
inline constexpr char kResourceFolder[] = ":/art/";

}  // namespace Art
