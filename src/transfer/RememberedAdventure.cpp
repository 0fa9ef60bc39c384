/*
 * Keeps one prefix per site address, login and folder in a keyed JSON record and reads it back
 * later. Both functions build the same three-part key and use it for the path and for the record
 * itself, so a read finds an earlier write only when all three parts and their order agree.
 */
#include "transfer/RememberedAdventure.h"

#include <QJsonObject>
#include <QStringList>

#include "transfer/RecordFiles.h"

namespace {

constexpr qint64 kMaxBytes = 64 * 1024;
const QString kPrefix = QStringLiteral("prefix");
const QString kSuffix = QStringLiteral(".adventure.json");

}  // namespace

std::optional<QString> rememberedAdventure(const QString& recordsFolder, const QString& siteRoot,
                                           const QString& login, const QString& folder) {
    if (recordsFolder.isEmpty()) {
        return std::nullopt;
    }
    const QStringList key{siteRoot, login, folder};
    const std::optional<QJsonObject> object =
        readKeyed(keyedPath(recordsFolder, key, kSuffix), key, kMaxBytes);
    if (!object) {
        return std::nullopt;
    }
    const QString prefix = object->value(kPrefix).toString();
    // A missing or non-string value also comes back as an empty string, so it counts as nothing
    // remembered.
    if (prefix.isEmpty()) {
        return std::nullopt;
    }
    return prefix;
}

void rememberAdventure(const QString& recordsFolder, const QString& siteRoot, const QString& login,
                       const QString& folder, const QString& prefix) {
    if (recordsFolder.isEmpty()) {
        return;
    }
    const QStringList key{siteRoot, login, folder};
    writeKeyed(keyedPath(recordsFolder, key, kSuffix), key, QJsonObject{{kPrefix, prefix}});
}
