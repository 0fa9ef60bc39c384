#include "cli/TransferReport.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>

#include "cli/Console.h"
#include "core/TextLines.h"
#include "transfer/FileRunner.h"

namespace {

// Without a size from the terminal, its classic width.
constexpr int kDefaultColumns = 80;
const QString kSeparator = QStringLiteral(" | ");
const QString kEllipsis = QStringLiteral("…");

// KiB, MiB, GiB: powers of 1024, as most file managers count.
QString sizeText(qint64 bytes) {
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeIecFormat);
}

}  // namespace

QString TransferReport::durationText(qint64 seconds) {
    if (seconds >= 3600) {
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    }
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

namespace {

// The progress line's terminal, asked anew each time so a resized window is followed.
int progressColumns() {
    const int columns = terminalColumns(stderr);
    return columns > 0 ? columns : kDefaultColumns;
}

int columnsOf(uint code) {
    return columnsOfCharacter(char32_t(code));
}

int columnsOf(const QString& text) {
    int columns = 0;
    for (const uint code : text.toUcs4()) {
        columns += columnsOf(code);
    }
    return columns;
}

// The first characters of `text` that fit in `columns`; from its end when `fromEnd`.
QString within(const QString& text, int columns, bool fromEnd) {
    QList<uint> codes = text.toUcs4();
    if (fromEnd) {
        std::reverse(codes.begin(), codes.end());
    }
    QList<uint> kept;
    int used = 0;
    for (const uint code : codes) {
        used += columnsOf(code);
        if (used > columns) {
            break;
        }
        kept << code;
    }
    if (fromEnd) {
        std::reverse(kept.begin(), kept.end());
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
}

// `name` in at most `columns`, its middle given up for "…" so both its start and its
// extension show.
QString shortened(const QString& name, int columns) {
    if (columnsOf(name) <= columns) {
        return name;
    }
    const int room = columns - 1;
    const int tail = room / 2;
    return within(name, room - tail, false) + kEllipsis + within(name, tail, true);
}

}  // namespace

QString TransferReport::fitted(const QStringList& parts, qsizetype nameAt, int columns) {
    QStringList kept = parts;
    const auto width = [&kept] { return columnsOf(kept.join(kSeparator)); };
    if (width() <= columns) {
        return kept.join(kSeparator);
    }
    if (nameAt >= 0 && nameAt < kept.size()) {
        const int room = columns - (width() - columnsOf(kept.at(nameAt)));
        if (room >= 4) {
            kept[nameAt] = shortened(kept.at(nameAt), room);
            return kept.join(kSeparator);
        }
        kept.removeAt(nameAt);
    }
    while (kept.size() > 1 && width() > columns) {
        kept.removeLast();
    }
    return within(kept.join(kSeparator), columns, false);
}

void TransferReport::begin(int files, qint64 bytes) {
    files_ = files;
    bytes_ = bytes;
    filesDone_ = 0;
    bytesDone_ = 0;
    out_.clear();
    rate_ = RecentRate();
    clock_.start();
    rate_.add(0, 0);
}

void TransferReport::stage(const QString& text) {
    if (quiet_ || text.isEmpty()) {
        return;
    }
    clearLine();
    printErr(text);
    draw();
}

void TransferReport::end() {
    if (lineShown_) {
        writeRaw(stderr, QStringLiteral("\n"));
        lineShown_ = false;
    }
}

void TransferReport::fileStarted(const FileEvent& file) {
    current_ = file.file;
    out_.insert(file.file, 0);
    draw();
}

void TransferReport::fileProgress(const FileEvent& file, qint64 bytesSoFar) {
    if (!out_.contains(file.file)) {
        return;
    }
    out_[file.file] = bytesSoFar;
    current_ = file.file;
    sample();
    // Several files on their way each tell their progress: the line is redrawn at the pace
    // of one.
    if (clock_.elapsed() - drawnAtMs_ >= FileStep::kProgressEveryMs) {
        drawnAtMs_ = clock_.elapsed();
        draw();
    }
}

void TransferReport::fileFinished(const FileEvent& file) {
    out_.remove(file.file);
    ++filesDone_;
    bytesDone_ += file.bytes;
    sample();
    // The service's answer to a media file is never examined, so it is always shown.
    if (file.accepted && !file.reply.isEmpty() && file.kind == ItemKind::Media) {
        clearLine();
        printOut(QStringLiteral("%1: %2").arg(shown(file.file), shown(trimControl(file.reply))));
    }
    if (quiet_) {
        return;
    }
    if (terminal_) {
        draw();
    } else {
        qsizetype nameAt = -1;
        printErr(progressParts(nameAt).join(kSeparator));
    }
}

void TransferReport::fileRetrying(const FileEvent& file, const RetryNote& note) {
    clearLine();
    printErr(QStringLiteral("%1: %2; tentando de novo (tentativa %3 de %4)")
                 .arg(shown(file.file), shown(note.reason))
                 .arg(note.attempt)
                 .arg(note.attempts));
    draw();
}

void TransferReport::sample() {
    if (clock_.isValid()) {
        rate_.add(clock_.elapsed(), bytesSoFar());
    }
}

qint64 TransferReport::bytesSoFar() const {
    qint64 bytes = bytesDone_;
    for (const qint64 out : out_) {
        bytes += out;
    }
    return bytes;
}

QStringList TransferReport::progressParts(qsizetype& nameAt) const {
    QStringList parts{QStringLiteral("%1 de %2").arg(filesDone_).arg(files_)};
    const qint64 done = bytesSoFar();
    parts << (bytes_ >= 0 ? QStringLiteral("%1 de %2").arg(sizeText(done), sizeText(bytes_))
                          : sizeText(done));
    const double seconds = double(clock_.isValid() ? clock_.elapsed() : 0) / 1000.0;
    const std::optional<double> recent = rate_.bytesPerSecond();
    if (recent) {
        parts << QStringLiteral("%1/s").arg(sizeText(qint64(*recent)));
    } else if (seconds > 0.05) {
        parts << QStringLiteral("%1/s").arg(sizeText(qint64(double(done) / seconds)));
    }
    nameAt = -1;
    if (!current_.isEmpty()) {
        nameAt = parts.size();
        parts << shown(current_, 500);
    }
    // A download's size is not known ahead, and a count of files says nothing of the time
    // a large one takes: no time left rather than a wrong one.
    const std::optional<qint64> left = bytes_ > 0 ? rate_.secondsLeft(bytes_ - done) : std::nullopt;
    if (left) {
        parts << QStringLiteral("faltam %1").arg(durationText(*left));
    }
    return parts;
}

void TransferReport::draw() {
    if (quiet_ || !terminal_) {
        return;
    }
    qsizetype nameAt = -1;
    const QStringList parts = progressParts(nameAt);
    // One column is left free: a line that fills the last one makes some terminals wrap.
    writeRaw(stderr, QStringLiteral("\r\033[K") + fitted(parts, nameAt, progressColumns() - 1));
    lineShown_ = true;
}

void TransferReport::clearLine() {
    if (lineShown_) {
        writeRaw(stderr, QStringLiteral("\r\033[K"));
        lineShown_ = false;
    }
}
