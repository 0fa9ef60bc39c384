#include "core/DiskNames.h"

#include <QStringDecoder>
#include <algorithm>

#include "common/Win1252.h"

QString nameFromDisk(const QByteArray& bytes) {
    // Most names are ASCII, the same in both readings; a decoder for each costs.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; })) {
        return QString::fromLatin1(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? fromWin1252(bytes) : text;
}
