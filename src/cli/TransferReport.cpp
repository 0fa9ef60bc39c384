#include "cli/TransferReport.h"

#include <QLocale>
#include <cmath>

#include "cli/Console.h"
#include "core/TextLines.h"

namespace {

QString sizeText(qint64 bytes) {
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QString durationText(qint64 seconds) {
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

void TransferReport::begin(int files, qint64 bytes) {
    files_ = files;
    bytes_ = bytes;
    filesDone_ = 0;
    bytesDone_ = 0;
    clock_.start();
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
    draw();
}

void TransferReport::fileFinished(const FileEvent& file) {
    ++filesDone_;
    bytesDone_ += file.bytes;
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
        printErr(progressText());
    }
}

QString TransferReport::progressText() const {
    QString text = QStringLiteral("%1 de %2").arg(filesDone_).arg(files_);
    const double seconds = double(clock_.isValid() ? clock_.elapsed() : 0) / 1000.0;
    text += QStringLiteral(" | %1").arg(sizeText(bytesDone_));
    if (bytes_ >= 0) {
        text += QStringLiteral(" de %1").arg(sizeText(bytes_));
    }
    if (seconds > 0.05) {
        text += QStringLiteral(" | %1/s").arg(sizeText(qint64(double(bytesDone_) / seconds)));
    }
    if (!current_.isEmpty()) {
        text += QStringLiteral(" | %1").arg(shown(current_, 60));
    }
    if (filesDone_ > 0 && seconds > 0.05) {
        double left = 0;
        if (bytes_ > 0 && bytesDone_ > 0) {
            left = double(std::max<qint64>(bytes_ - bytesDone_, 0)) * seconds / double(bytesDone_);
        } else {
            left = double(std::max(files_ - filesDone_, 0)) * seconds / filesDone_;
        }
        text += QStringLiteral(" | faltam %1").arg(durationText(std::llround(left)));
    }
    return text;
}

void TransferReport::draw() {
    if (quiet_ || !terminal_) {
        return;
    }
    writeRaw(stderr, QStringLiteral("\r\033[K") + progressText());
    lineShown_ = true;
}

void TransferReport::clearLine() {
    if (lineShown_) {
        writeRaw(stderr, QStringLiteral("\r\033[K"));
        lineShown_ = false;
    }
}
