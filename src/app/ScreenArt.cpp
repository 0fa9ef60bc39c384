/*
 * Chooses between stored pixels at ratio 1 and a fresh drawing through the catalogue at other
 * ratios.
 */
#include "app/ScreenArt.h"

#include "app/StoredArt.h"

QImage screenArt(Art::Piece piece, qreal ratio) {
    if (ratio == 1) {
        return storedArt(piece);
    }
    for (const Art::CatalogueEntry& entry : Art::catalogue()) {
        if (entry.piece == piece) {
            return entry.draw(ratio);
        }
    }
    // A piece the catalogue doesn't list gives a null image.
    return {};
}
