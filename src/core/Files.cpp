/*
 * Reads and writes files whole, turning a failed step into a Failure with the path and the reason
 * in it.
 */
#include "core/Files.h"

#include <QFile>

#include "core/AtomicFile.h"
#include "core/DiskNames.h"
#include "core/Failure.h"

QByteArray readWholeFile(const QString& path) {
    QFile file;
    if (!openForReading(file, path)) {
        throw Failure(QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2")
                          .arg(path, file.errorString()));
    }
    QByteArray bytes = file.readAll();
    // readAll() returns what it got before an error, so the error state alone tells a broken read
    // from a short or empty file.
    if (file.error() != QFileDevice::NoError) {
        throw Failure(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2")
                          .arg(path, file.errorString()));
    }
    return bytes;
}

void writeFileAtomically(const QString& path, const QByteArray& bytes, FlushBatch* batch) {
    AtomicFile file(path, batch);
    // The chain stops at the first step that fails, so errorString() speaks of that step.
    if (!file.open() || !file.write(bytes.constData(), bytes.size()) || !file.commit()) {
        throw Failure(writeFailureText(path, file.errorString()));
    }
}

QString writeFailureText(const QString& path, const QString& reason) {
    return QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(path, reason);
}
