/*
 * Builds a form body part by part and sends it later through a callback. addText and addFile
 * format each part's head at once and queue it; size adds up the same pieces that writeTo emits,
 * so the two must change together. The boundary is fixed at construction because every head
 * already contains it.
 */
#include "net/MultipartBody.h"

#include <algorithm>

#include "common/Win1252.h"
#include "core/DiskNames.h"
#include "core/Failure.h"

namespace {

// The most a single read takes from a file, so memory use doesn't grow with the file's size.
constexpr qint64 kPiece = 64 * 1024;
const QByteArray kCrLf("\r\n");

}  // namespace

MultipartBody::MultipartBody(const QDateTime& madeAt)
    : boundary_("--------" + madeAt.toString(QStringLiteral("MMddyyHHmmsszzz")).toLatin1()) {}

MultipartBody::~MultipartBody() = default;

void MultipartBody::addText(const QByteArray& name, const QByteArray& value) {
    Part part;
    part.head = "--" + boundary_ + kCrLf + "Content-Disposition: form-data; name=\"" + name + "\"" +
                kCrLf + kCrLf;
    part.text = value;
    parts_.push_back(std::move(part));
}

void MultipartBody::addFile(const QByteArray& name, const QString& path,
                            const QByteArray& contentType) {
    auto file = std::make_unique<QFile>();
    // Opening comes before the part is built, so a failure leaves parts_ as it was.
    if (!openForReading(*file, path)) {
        throw Failure(QStringLiteral("Não foi possível abrir o arquivo \"%1\".").arg(path));
    }
    Part part;
    part.head = "--" + boundary_ + kCrLf + "Content-Disposition: form-data; name=\"" + name +
                "\"; filename=\"" + toWin1252(path) + "\"" + kCrLf +
                "Content-Type: " + contentType + kCrLf + "Content-Transfer-Encoding: binary" +
                kCrLf + kCrLf;
    // This recorded size, not the file's later one, is what size() counts and writeTo sends.
    part.fileSize = quint64(file->size());
    part.file = std::move(file);
    part.path = path;
    parts_.push_back(std::move(part));
}

// With a 23-byte boundary, a field "a" holding "xy" takes 71 bytes of head, 2 of text and 2 of CR
// LF; the closing line adds 29, for 104 in all.
quint64 MultipartBody::size() const {
    quint64 total = 0;
    for (const Part& part : parts_) {
        total += quint64(part.head.size()) +
                 (part.file ? part.fileSize : quint64(part.text.size())) + quint64(kCrLf.size());
    }
    return total + quint64(boundary_.size()) + 6;  // "--" boundary "--" CR LF
}

// Although const, it moves the read position of the parts' files, so two runs must not overlap.
void MultipartBody::writeTo(const std::function<void(const char*, std::size_t)>& out) const {
    auto put = [&](const QByteArray& bytes) {
        if (!bytes.isEmpty()) {
            out(bytes.constData(), std::size_t(bytes.size()));
        }
    };
    QByteArray piece;
    for (const Part& part : parts_) {
        put(part.head);
        if (part.file) {
            // Exactly the size announced in Content-Length: a file that shrank since it was
            // added fails the request instead of sending a body that doesn't match.
            const auto changed = [&] {
                return Failure(
                    QStringLiteral("O arquivo \"%1\" mudou durante o envio.").arg(part.path));
            };
            // Rewinding lets the same body be written again after an earlier run left the file at
            // its end.
            if (!part.file->seek(0)) {
                throw changed();
            }
            quint64 left = part.fileSize;
            while (left > 0) {
                // Capped by what is left, so bytes appended since addFile are not sent. A
                // 150000-byte file goes out as 65536, 65536 and 18928.
                piece = part.file->read(qint64(std::min<quint64>(left, kPiece)));
                // An empty read means either a read error or an early end; both stop the send.
                if (piece.isEmpty()) {
                    throw changed();
                }
                put(piece);
                left -= quint64(piece.size());
            }
        } else {
            put(part.text);
        }
        put(kCrLf);
    }
    put("--" + boundary_ + "--" + kCrLf);
}

QByteArray MultipartBody::toBytes() const {
    QByteArray all;
    all.reserve(qsizetype(size()));
    writeTo([&](const char* data, std::size_t n) { all.append(data, qsizetype(n)); });
    return all;
}
