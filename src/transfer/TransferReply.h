#pragma once

#include <QByteArray>

#include "core/TextLines.h"

// The status line of a transfer reply is what stands before its first CR LF; the file's
// content is everything after it.
struct TransferReply {
    QByteArray status;
    QByteArray content;
};

inline TransferReply splitTransferReply(const QByteArray& body) {
    const QByteArray text = cutAtNul(body);
    const qsizetype crlf = text.indexOf("\r\n");
    if (crlf < 0) {
        return {text, {}};
    }
    return {text.left(crlf), text.mid(crlf + 2)};
}
