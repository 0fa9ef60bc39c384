#include "app/ArtCatalogue.h"

#include "app/Art.h"

namespace Art {

std::span<const CatalogueEntry> catalogue() {
    static const CatalogueEntry entries[] = {
        {Piece::Background, QSize(870, 520), "background.rgb32", &background},
        {Piece::Opening, QSize(740, 440), "opening.rgb32", &opening},
        {Piece::CloseUp, QSize(30, 22), "close-up.rgb32", [] { return closeFace(false); }},
        {Piece::CloseDown, QSize(30, 22), "close-down.rgb32", [] { return closeFace(true); }},
        {Piece::ButtonUp, QSize(90, 24), "button-up.rgb32", [] { return buttonFace(false); }},
        {Piece::ButtonDown, QSize(90, 24), "button-down.rgb32", [] { return buttonFace(true); }},
    };
    return entries;
}

}  // namespace Art
