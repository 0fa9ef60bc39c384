#include "app/StoredArt.h"

#include <QByteArray>
#include <QResource>
#include <QString>
#include <memory>

namespace {

QImage imageOf(const Art::CatalogueEntry& entry) {
    const QResource resource(QLatin1String(Art::kResourceFolder) + QLatin1String(entry.file));
    const qsizetype rowBytes = qsizetype(entry.size.width()) * 4;
    if (resource.uncompressedSize() != rowBytes * entry.size.height()) {
        return {};
    }
    // The build stores the pieces uncompressed, so the rows are read where the program's file
    // is mapped: no copy and no fresh memory, whose first touch costs more at start-up than
    // anything else the art does. Rows must start on a word; the others take the copy below.
    if (resource.compressionAlgorithm() == QResource::NoCompression &&
        reinterpret_cast<quintptr>(resource.data()) % alignof(quint32) == 0) {
        return QImage(resource.data(), entry.size.width(), entry.size.height(), rowBytes,
                      Art::kStoredFormat);
    }
    auto bytes = std::make_unique<QByteArray>(resource.uncompressedData());
    if (bytes->size() != rowBytes * entry.size.height()) {
        return {};
    }
    // The image reads the rows where they are and lets them go with its last copy.
    const auto* rows = reinterpret_cast<const uchar*>(bytes->constData());
    return QImage(
        rows, entry.size.width(), entry.size.height(), rowBytes, Art::kStoredFormat,
        [](void* data) { delete static_cast<QByteArray*>(data); }, bytes.release());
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
