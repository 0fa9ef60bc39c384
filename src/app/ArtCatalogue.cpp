/*
 * Ties each piece to its size, its stored file and its drawing code in one table, so that code can
 * walk over the pieces without naming them.
 */
#include "app/ArtCatalogue.h"

#include "app/Art.h"

namespace Art {

// The sizes repeat those in Art.cpp and must change together with them. The lambdas capture
// nothing, so they convert to plain function pointers while fixing the up or down state. The table
// is static, so the returned span stays valid.
std::span<const CatalogueEntry> catalogue() {
    static const CatalogueEntry entries[] = {
        {Piece::Background, QSize(870, 520), "background.rgb32",
         [](qreal ratio) { return background(ratio); }},
        {Piece::Opening, QSize(740, 440), "opening.rgb32",
         [](qreal ratio) { return opening(ratio); }},
        {Piece::CloseUp, QSize(30, 22), "close-up.rgb32",
         [](qreal ratio) { return closeFace(false, ratio); }},
        {Piece::CloseDown, QSize(30, 22), "close-down.rgb32",
         [](qreal ratio) { return closeFace(true, ratio); }},
        {Piece::ButtonUp, QSize(90, 24), "button-up.rgb32",
         [](qreal ratio) { return buttonFace(false, ratio); }},
        {Piece::ButtonDown, QSize(90, 24), "button-down.rgb32",
         [](qreal ratio) { return buttonFace(true, ratio); }},
    };
    return entries;
}

}  // namespace Art
