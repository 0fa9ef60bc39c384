#include "transfer/PushRecord.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include "core/DiskNames.h"
#include "transfer/RecordFiles.h"

namespace {

// A 2,251-file adventure makes a record of about 400 KB; the most entries take about 45 MB.
constexpr qint64 kMaxRecordBytes = 64 * 1024 * 1024;
constexpr qint64 kSaveEveryMs = 200;
// A file changed again within the same tick of the file system's clock keeps its time; a
// time this close to now is not trusted, and the file is hashed again next time.
constexpr qint64 kRecentNs = 2'000'000'000;
constexpr int kHashBytes = 32;

const QString kFiles = QStringLiteral("files");

}  // namespace

PushRecord::PushRecord(const QString& folder, const PushKey& key)
    : key_{key.siteRoot, key.login, key.prefix, key.folder} {
    if (!folder.isEmpty()) {
        path_ = keyedPath(folder, key_, QStringLiteral(".json"));
        load();
    }
    sinceSave_.start();
}

PushRecord::~PushRecord() {
    save();
}

void PushRecord::load() {
    const std::optional<QJsonObject> object = readKeyed(path_, key_, kMaxRecordBytes);
    if (!object) {
        return;
    }
    const QJsonObject files = object->value(kFiles).toObject();
    for (auto entry = files.begin(); entry != files.end(); ++entry) {
        const QJsonArray fields = entry.value().toArray();
        bool sizeRead = false;
        bool timeRead = false;
        const Recorded file{fields.at(0).toString().toLongLong(&sizeRead),
                            fields.at(1).toString().toLongLong(&timeRead),
                            QByteArray::fromHex(fields.at(2).toString().toLatin1())};
        // One damaged entry makes the whole record suspect.
        if (fields.size() != 3 || !sizeRead || !timeRead || file.size < 0 ||
            file.hash.size() != kHashBytes) {
            files_.clear();
            return;
        }
        files_.insert(entry.key(), file);
    }
}

PushRecord::Recorded PushRecord::recorded(FileStamp stamp, const QByteArray& hash) const {
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1'000'000;
    return {stamp.size, stamp.modifiedNs > now - kRecentNs ? -1 : stamp.modifiedNs, hash};
}

void PushRecord::note(const QString& file, FileStamp stamp, const QByteArray& hash) {
    if (files_.size() >= kMaxEntries && !files_.contains(file)) {
        return;
    }
    files_.insert(file, recorded(stamp, hash));
    changed_ = true;
    saveSoon();
}

bool PushRecord::holds(const QString& file, const QString& path,
                       const std::function<std::optional<QByteArray>()>& hashNow) {
    const auto found = files_.constFind(file);
    if (found == files_.constEnd()) {
        return false;
    }
    const FileStamp stamp = stampOf(path);
    if (stamp.size < 0) {
        return false;
    }
    if (found->modifiedNs >= 0 && found->size == stamp.size &&
        found->modifiedNs == stamp.modifiedNs) {
        return true;
    }
    const std::optional<QByteArray> hash = hashNow();
    if (!hash || *hash != found->hash) {
        return false;
    }
    // Same bytes under a new time: kept, so the file is not hashed again next time.
    files_.insert(file, recorded(stamp, *hash));
    changed_ = true;
    return true;
}

void PushRecord::keepOnly(const QSet<QString>& present) {
    const qsizetype before = files_.size();
    files_.removeIf([&present](const auto& entry) { return !present.contains(entry.key()); });
    changed_ = changed_ || files_.size() != before;
}

void PushRecord::saveSoon() {
    if (sinceSave_.elapsed() >= kSaveEveryMs) {
        save();
    }
}

void PushRecord::save() {
    if (!changed_ || path_.isEmpty()) {
        return;
    }
    // One pass over the entries, as the text they make.
    QByteArray members = jsonString(kFiles) + ":{";
    members.reserve(files_.size() * 130);
    bool first = true;
    for (auto file = files_.cbegin(); file != files_.cend(); ++file) {
        if (!first) {
            members += ',';
        }
        first = false;
        members += jsonString(file.key()) + ":[\"" + QByteArray::number(file->size) + "\",\"" +
                   QByteArray::number(file->modifiedNs) + "\",\"" + file->hash.toHex() + "\"]";
    }
    members += '}';
    writeKeyedMembers(path_, key_, members);
    changed_ = false;
    sinceSave_.restart();
}
