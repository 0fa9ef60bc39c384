#include "app/StoredArt.h"

#include <QResource>
#include <QString>

namespace {

QImage imageOf(const Art::CatalogueEntry& entry) {
    const QResource resource(QLatin1String(Art::kResourceFolder) + QLatin1String(entry.file));
    const qsizetype rowBytes = qsizetype(entry.size.width()) * 4;
    // The build stores the pieces uncompressed, so the rows are read where the program's file
    // is mapped: no copy and no fresh memory, whose first touch costs more at start-up than
    // anything else the art does. Rows must start on a word.
    if (resource.compressionAlgorithm() != QResource::NoCompression ||
        resource.size() != rowBytes * entry.size.height() ||
        reinterpret_cast<quintptr>(resource.data()) % alignof(quint32) != 0) {
        return {};
    }
    return QImage(resource.data(), entry.size.width(), entry.size.height(), rowBytes,
                  Art::kStoredFormat);
}

}  // namespace

QImage storedArt(Art::Piece piece) {
    for (const Art::CatalogueEntry& entry : Art::catalogue()) {
        if (entry.piece == piece) {
            return imageOf(entry);
        }
    }
    return {};
}
