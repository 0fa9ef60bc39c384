/*
 * Stores small JSON objects on disk, each tied to a list of strings that serves as its key.
 * keyedPath() derives the file name from a hash of the key, both writers put the key itself inside
 * the object, and readKeyed() gives the object back only if that key matches. The writers differ
 * in how the members arrive, as a QJsonObject or as ready JSON text, and share writePrivately().
 * Changing the hash would also change the file names, so existing files would no longer be found.
 */
#include "transfer/RecordFiles.h"

#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include "core/DiskNames.h"
#include "core/Failure.h"
#include "core/Files.h"

namespace {

const QString kKeyField = QStringLiteral("key");

class Hasher {
  public:
    Hasher() {
        // Picks the fastest implementation for this processor; safe to call again.
        static const int ready = sodium_init();
        Q_UNUSED(ready);
        crypto_generichash_init(&state_, nullptr, 0, crypto_generichash_BYTES);
    }
    void add(const char* data, qint64 size) {
        crypto_generichash_update(&state_, reinterpret_cast<const unsigned char*>(data),
                                  static_cast<unsigned long long>(size));
    }
    // Finishing uses up the state, so call it once and add nothing afterwards.
    QByteArray result() {
        QByteArray out(crypto_generichash_BYTES, Qt::Uninitialized);
        crypto_generichash_final(&state_, reinterpret_cast<unsigned char*>(out.data()),
                                 std::size_t(out.size()));
        return out;
    }

  private:
    crypto_generichash_state state_{};
};

QJsonArray keyArray(const QStringList& key) {
    return QJsonArray::fromStringList(key);
}

}  // namespace

QString recordsFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) {
        return {};
    }
    return data + QStringLiteral("/integrador/push-records");
}

QString folderKeyOf(const QString& path) {
    const QFileInfo folder(path);
    const QString canonical = folder.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder.absoluteFilePath()) : canonical;
}

QByteArray contentHash(const QByteArray& bytes) {
    Hasher hasher;
    hasher.add(bytes.constData(), bytes.size());
    return hasher.result();
}

std::optional<QByteArray> fileHash(const QString& path) {
    QFile file;
    if (!openForReading(file, path)) {
        return std::nullopt;
    }
    Hasher hasher;
    QByteArray piece(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(piece.data(), piece.size());
        if (read < 0) {
            // A failed read gives no hash at all, rather than that of the part read so far.
            return std::nullopt;
        }
        if (read == 0) {
            break;
        }
        hasher.add(piece.constData(), read);
    }
    return hasher.result();
}

QString keyedPath(const QString& folder, const QStringList& key, const QString& suffix) {
    QByteArray joined;
    for (const QString& part : key) {
        joined += part.toUtf8();
        // The zero byte ends each part, so {"ab", "c"} and {"a", "bc"} hash differently.
        joined += '\0';
    }
    // 16 of the 32 hash bytes make 32 hex digits. The shortened name does not decide whose file it
    // is; the key inside does.
    return folder + QLatin1Char('/') + QString::fromLatin1(contentHash(joined).left(16).toHex()) +
           suffix;
}

std::optional<QJsonObject> readKeyed(const QString& path, const QStringList& key, qint64 maxBytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxBytes) {
        return std::nullopt;
    }
    // One byte past the limit is asked for, so a file that has grown since size() was taken shows
    // itself as too large instead of being cut.
    const QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes) {
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    if (object.value(kKeyField).toArray() != keyArray(key)) {
        return std::nullopt;
    }
    return object;
}

namespace {

bool writePrivately(const QString& path, const QByteArray& bytes) {
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder)) {
        return false;
    }
    // Set on each write, so a folder that was already there gets them too.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    try {
        writeFileAtomically(path, bytes);
    } catch (const Failure&) {
        return false;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

}  // namespace

bool writeKeyed(const QString& path, const QStringList& key, QJsonObject object) {
    object.insert(kKeyField, keyArray(key));
    return writePrivately(path, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

bool writeKeyedMembers(const QString& path, const QStringList& key, const QByteArray& members) {
    // Gives {"key":["a","b"],"files":{}} for the key a, b and the members "files":{}. The text is
    // not parsed here, so the caller answers for its being valid JSON without a second "key"
    // member.
    QByteArray bytes = "{\"" + kKeyField.toUtf8() +
                       "\":" + QJsonDocument(keyArray(key)).toJson(QJsonDocument::Compact);
    if (!members.isEmpty()) {
        bytes += ',' + members;
    }
    bytes += '}';
    return writePrivately(path, bytes);
}

QByteArray jsonString(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += "0123456789abcdef"[byte >> 4];
            out += "0123456789abcdef"[byte & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}
