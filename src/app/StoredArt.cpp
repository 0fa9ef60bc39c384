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
    // A build that stored a piece otherwise is broken: a blank window would hide it.
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression ||
        resource.size() != rowBytes * entry.size.height() ||
        reinterpret_cast<quintptr>(resource.data()) % alignof(quint32) != 0) {
        qFatal(
            "The art piece %s is not stored whole, uncompressed and word-aligned in the "
            "program's resources; the build is broken.",
            entry.file);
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
    qFatal("The art piece %d is missing from the catalogue.", int(piece));
}
