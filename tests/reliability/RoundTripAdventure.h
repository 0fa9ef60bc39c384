#pragma once

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>

// A small adventure whose every byte depends on its owner and a round number, so a file
// that comes back from another client or from an earlier round is told apart.
struct RoundTripAdventure {
    // File name -> content, with the definitions file named after `name`.
    static QMap<QString, QByteArray> contents(const QString& name, int owner, int round);
    // Writes `files` into `dir` (ending in "/"); false when one can't be written.
    static bool write(const QString& dir, const QMap<QString, QByteArray>& files);
};

namespace roundtrip {
// Text with CR LF breaks only, so the upload sends it unchanged.
inline QByteArray text(const QByteArray& kind, int owner, int round, int lines) {
    QByteArray bytes;
    for (int i = 0; i < lines; ++i) {
        bytes += kind + " do cliente " + QByteArray::number(owner) + ", rodada " +
                 QByteArray::number(round) + ", linha " + QByteArray::number(i) + " \xe7\xe3o\r\n";
    }
    return bytes;
}

inline QByteArray binary(int owner, int round, int size, quint32 salt) {
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = quint32(owner) * 2654435761u ^ quint32(round) * 40503u ^ salt;
    for (int i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes[i] = char(x >> 24);
    }
    return bytes;
}
}  // namespace roundtrip

inline QMap<QString, QByteArray> RoundTripAdventure::contents(const QString& name, int owner,
                                                              int round) {
    const int lines = 1 + (owner + round) % 7;
    return {
        {QStringLiteral("abertura.scp"), roundtrip::text("script abertura", owner, round, lines)},
        {QStringLiteral("sala.scp"), roundtrip::text("script sala", owner, round, lines + 3)},
        {QStringLiteral("porta.obj"), roundtrip::text("objeto porta", owner, round, lines + 1)},
        {QStringLiteral("chave.obj"), roundtrip::text("objeto chave", owner, round, 2)},
        {name + QStringLiteral(".ini"),
         roundtrip::text("nome=" + name.toLatin1(), owner, round, 1)},
        {QStringLiteral("fundo.png"), roundtrip::binary(owner, round, 1500 + 37 * round, 1)},
        {QStringLiteral("passos.wav"), roundtrip::binary(owner, round, 4000 + 13 * owner, 2)},
    };
}

inline bool RoundTripAdventure::write(const QString& dir, const QMap<QString, QByteArray>& files) {
    for (auto it = files.begin(); it != files.end(); ++it) {
        QFile file(dir + it.key());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(it.value()) != it.value().size()) {
            return false;
        }
    }
    return true;
}
