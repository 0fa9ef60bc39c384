/*
 * Text passes through QString in both directions, with its byte count, so no terminating NUL is
 * needed.
 */
#include "Messages.h"

#include "common/Win1252.h"

std::string win1252(std::string_view utf8) {
    return toWin1252(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())))
        .toStdString();
}

std::string utf8FromWin1252(std::string_view bytes) {
    return fromWin1252(bytes.data(), static_cast<qsizetype>(bytes.size())).toUtf8().toStdString();
}
