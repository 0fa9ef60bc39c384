#pragma once

#include <QByteArray>
#include <QString>

#include "support/ScriptedServer.h"

// Broken replies a network or a faulty service can hand the client, and the client's own
// texts for them.
namespace faults {

inline const QString kIncomplete = QStringLiteral("Resposta incompleta do servidor.");
inline const QString kBadReply = QStringLiteral("Resposta inválida do servidor.");

// A 200 reply whose Content-Length promises more than comes before the connection closes.
inline ScriptedServer::Reply cutShort(const QByteArray& body) {
    return ScriptedServer::Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: " +
                                      QByteArray::number(body.size() + 100) + "\r\n\r\n" + body)
        .closing();
}

// A chunked 200 reply cut in the middle of a chunk.
inline ScriptedServer::Reply chunkCut(const QByteArray& body) {
    return ScriptedServer::Reply::raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                      QByteArray::number(body.size() + 40, 16) + "\r\n" + body)
        .closing();
}

// A chunked 200 reply whose chunk size isn't a number.
inline ScriptedServer::Reply badChunkSize(const QByteArray& body) {
    return ScriptedServer::Reply::raw(
               "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n" + body +
               "\r\n0\r\n\r\n")
        .closing();
}

// Something that isn't HTTP where the status line should be.
inline ScriptedServer::Reply garbage(const QByteArray&) {
    return ScriptedServer::Reply::raw("SSH-2.0-OpenSSH_9.2\r\n\x01\x02\xff\r\n\r\n").closing();
}

// Headers and part of the body, then silence with the connection left open.
inline ScriptedServer::Reply stall(const QByteArray& body) {
    return ScriptedServer::Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: " +
                                      QByteArray::number(body.size() + 100) + "\r\n\r\n" + body)
        .stalling();
}

using Maker = ScriptedServer::Reply (*)(const QByteArray&);

}  // namespace faults
