#include "core/Files.h"

#include <QFile>
#include <QSaveFile>

#include "core/Failure.h"

QByteArray readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Failure(QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2")
                          .arg(path, file.errorString()));
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw Failure(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2")
                          .arg(path, file.errorString()));
    }
    return bytes;
}

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw Failure(
            QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(path, reason));
    }
}
