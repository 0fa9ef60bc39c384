/*
 * Builds adventure folders and plain files for tests to work on and reads them back; the functions
 * that make something report failure as false.
 */
#include "support/AdventureFolders.h"

#include <QDir>
#include <QFile>
#include <QProcess>

bool makeDemoAdventure(const QString& appDir, const QString& name, const QStringList& options) {
    QProcess generator;
    generator.start(QStringLiteral(VELMORA_DEMO_BIN), QStringList{appDir, name} + options);
    // A start that failed, a run past two minutes, a crash and a nonzero exit code all count as
    // false.
    return generator.waitForFinished(120000) && generator.exitStatus() == QProcess::NormalExit &&
           generator.exitCode() == 0;
}

bool makeEmptyAdventure(const QString& appDir, const QString& name) {
    if (!QDir(appDir).mkpath(name)) {
        return false;
    }
    QFile definitions(appDir + QLatin1Char('/') + name + QLatin1Char('/') + name + ".ini");
    return definitions.open(QIODevice::WriteOnly);
}

bool writePatternFile(const QString& path, qint64 size, quint32 seed) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray piece(1 << 16, Qt::Uninitialized);
    // A xorshift state of 0 would stay 0 and fill the file with zeros. Setting the lowest bit
    // prevents that, so seeds 4 and 5 give the same pattern.
    quint32 x = seed | 1u;
    for (qint64 written = 0; written < size;) {
        for (char& c : piece) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x);
        }
        const qint64 n = std::min<qint64>(piece.size(), size - written);
        if (file.write(piece.constData(), n) != n) {
            return false;
        }
        written += n;
    }
    // Writes are buffered, so a full disk may show only here.
    return file.flush();
}

QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
