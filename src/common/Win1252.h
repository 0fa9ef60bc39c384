#pragma once

#include <QByteArray>
#include <QString>

// Text on the wire and in files is single-byte Windows-1252: one byte, one character.
// Bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 code
// point of the same value and back, as the Windows conversion does, so no byte is ever lost.
QString fromWin1252(const char* data, qsizetype size);
inline QString fromWin1252(const QByteArray& bytes) {
    return fromWin1252(bytes.constData(), bytes.size());
}
// Characters outside Windows-1252 become "?", as the system's own conversion does.
QByteArray toWin1252(const QString& text);
