#include "app/StoredArt.h"

#include <QByteArray>
#include <QResource>
#include <QString>
#include <memory>

namespace {

QImage imageOf(const Art::CatalogueEntry& entry) {
    const QResource resource(QLatin1String(Art::kResourceFolder) + QLatin1String(entry.file));
    auto bytes = std::make_unique<QByteArray>(resource.uncompressedData());
    const qsizetype rowBytes = qsizetype(entry.size.width()) * 4;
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
