/*
 * Keeps, per file, the size, time, hash and answer form last noted, and judges from them whether a
 * file still matches. The constructor loads the entries from the JSON file named after the key;
 * note() and keepOnly() change them in memory, and save() writes them all back when changed_ is
 * set. holds() tries the cheap checks first and hashes only when size and time do not settle it.
 * The usual answer is counted over all entries and cached, so whatever changes an answer or the
 * set of files must reset it.
 */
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
// The length contentHash() and fileHash() give; an entry with any other length is taken as damage.
constexpr int kHashBytes = 32;

const QString kFiles = QStringLiteral("files");
// An answer longer than a line says more than its form needs.
constexpr qsizetype kMaxAnswerForm = 200;

// What a media answer says apart from the file it names: "Recebido a.png (120 bytes)" and
// "Recebido b.wav (99 bytes)" have one form.
QString answerForm(const QString& file, const QString& answer) {
    QString form = answer.trimmed();
    if (!file.isEmpty()) {
        // Replaced before the digits are folded: a name such as a1.png would no longer be found
        // once it read a#.png.
        form.replace(file, QStringLiteral("*"), Qt::CaseInsensitive);
    }
    QString kept;
    for (const QChar c : form) {
        if (c.isDigit()) {
            if (!kept.endsWith(QLatin1Char('#'))) {
                kept += QLatin1Char('#');
            }
        } else {
            kept += c;
        }
    }
    return kept.left(kMaxAnswerForm);
}

}  // namespace

// The order of the four parts shapes the file's name and the key compared on reading, so changing
// it loses sight of existing records. With an empty folder, path_ stays empty and the record lives
// in memory only.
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
        // Text keeps sizes and times exact: a JSON number read as a double is exact only up to
        // 2^53, about 9.0e15, while a present-day time in nanoseconds is near 1.7e18. A missing
        // size or time reads as empty text, which fails to parse.
        const Recorded file{fields.at(0).toString().toLongLong(&sizeRead),
                            fields.at(1).toString().toLongLong(&timeRead),
                            QByteArray::fromHex(fields.at(2).toString().toLatin1()),
                            fields.at(3).toString()};
        // One damaged entry makes the whole record suspect.
        const bool answered = fields.size() == 4 && fields.at(3).isString() &&
                              !file.answer.isEmpty() && file.answer.size() <= kMaxAnswerForm;
        if ((fields.size() != 3 && !answered) || !sizeRead || !timeRead || file.size < 0 ||
            file.hash.size() != kHashBytes) {
            files_.clear();
            return;
        }
        files_.insert(entry.key(), file);
    }
}

PushRecord::Recorded PushRecord::recorded(FileStamp stamp, const QByteArray& hash,
                                          const QString& answer) const {
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1'000'000;
    // With now at 10 s, a time of 8.5 s is stored as -1 and one of 7 s is kept. A time ahead of
    // the clock becomes -1 too.
    return {stamp.size, stamp.modifiedNs > now - kRecentNs ? -1 : stamp.modifiedNs, hash, answer};
}

void PushRecord::note(const QString& file, FileStamp stamp, const QByteArray& hash,
                      const QString& answer) {
    // A full record still updates the files it already has.
    if (files_.size() >= kMaxEntries && !files_.contains(file)) {
        return;
    }
    files_.insert(file, recorded(stamp, hash, answerForm(file, answer)));
    changed_ = true;
    usualAnswer_.reset();
    saveSoon();
}

const QString& PushRecord::usualAnswer() {
    if (!usualAnswer_) {
        QHash<QString, int> count;
        for (const Recorded& file : std::as_const(files_)) {
            if (!file.answer.isEmpty()) {
                ++count[file.answer];
            }
        }
        int most = 0;
        bool tied = false;
        QString usual;
        for (auto form = count.cbegin(); form != count.cend(); ++form) {
            if (form.value() > most) {
                most = form.value();
                usual = form.key();
                // Counts of 3, 3 and 5 clear the tie again at 5; counts of 5 and 5 leave it, and
                // the empty result matches no recorded answer.
                tied = false;
            } else if (form.value() == most) {
                tied = true;
            }
        }
        usualAnswer_ = tied ? QString() : usual;
    }
    return *usualAnswer_;
}

bool PushRecord::holds(const QString& file, const QString& path,
                       const std::function<std::optional<QByteArray>()>& hashNow, bool readEvery) {
    const auto found = files_.constFind(file);
    if (found == files_.constEnd()) {
        return false;
    }
    if (!found->answer.isEmpty() && found->answer != usualAnswer()) {
        return false;
    }
    // Taken before hashing: a write that comes during the hash leaves a newer time on disk than
    // the one recorded, so the next check does not pass on time alone.
    const FileStamp stamp = stampOf(path);
    if (stamp.size < 0) {
        return false;
    }
    if (!readEvery && found->modifiedNs >= 0 && found->size == stamp.size &&
        found->modifiedNs == stamp.modifiedNs) {
        return true;
    }
    const std::optional<QByteArray> hash = hashNow();
    if (!hash || *hash != found->hash) {
        return false;
    }
    // Same bytes under a new time: kept, so the file is not hashed again next time.
    if (found->size != stamp.size || found->modifiedNs != stamp.modifiedNs) {
        files_.insert(file, recorded(stamp, *hash, found->answer));
        changed_ = true;
    }
    return true;
}

void PushRecord::keepOnly(const QSet<QString>& present) {
    const qsizetype before = files_.size();
    files_.removeIf([&present](const auto& entry) { return !present.contains(entry.key()); });
    if (files_.size() != before) {
        changed_ = true;
        usualAnswer_.reset();
    }
}

void PushRecord::saveSoon() {
    // No timer runs: entries noted within the interval wait for a later note() or save().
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
                   QByteArray::number(file->modifiedNs) + "\",\"" + file->hash.toHex() + '"';
        if (!file->answer.isEmpty()) {
            members += ',' + jsonString(file->answer);
        }
        members += ']';
    }
    members += '}';
    writeKeyedMembers(path_, key_, members);
    // Cleared even when the write failed, so it is tried again only after another change.
    changed_ = false;
    sinceSave_.restart();
}
