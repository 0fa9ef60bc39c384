#include "app/AppPaths.h"

#include <QFileInfo>

#include "core/Failure.h"
#include "core/Files.h"

namespace {

// Far above the ten short lines of a settings file; a bigger file there is not one.
constexpr qint64 kMaxEarlierSettingsBytes = 1024 * 1024;

qsizetype lastSeparator(const QString& path) {
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

QString fileNameOf(const QString& programPath) {
    return programPath.mid(lastSeparator(programPath) + 1);
}

bool endsInExtension(const QString& name) {
    if (name.size() <= 4 || name.at(name.size() - 4) != QLatin1Char('.')) {
        return false;
    }
    for (qsizetype i = name.size() - 3; i < name.size(); ++i) {
        if (!name.at(i).isLetter()) {
            return false;
        }
    }
    return true;
}

// The name as the earlier version made it: the last four characters dropped, whatever they are.
QString earlierAppNameOf(const QString& programPath) {
    const QString name = fileNameOf(programPath);
    return name.size() <= 4 ? QString() : name.left(name.size() - 4);
}

}  // namespace

QString appDirOf(const QString& programPath) {
    return programPath.left(lastSeparator(programPath) + 1);
}

QString appNameOf(const QString& programPath) {
    const QString name = fileNameOf(programPath);
    return endsInExtension(name) ? name.left(name.size() - 4) : name;
}

QString adoptEarlierSettings(const QString& programPath) {
    const QString earlierName = earlierAppNameOf(programPath);
    const QString name = appNameOf(programPath);
    if (earlierName.isEmpty() || earlierName == name) {
        return {};
    }
    const QString dir = appDirOf(programPath);
    const QString path = dir + name + QStringLiteral(".ini");
    const QFileInfo earlier(dir + earlierName + QStringLiteral(".ini"));
    // A link or anything else there counts as a file: it is not replaced.
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink() || !earlier.isFile()) {
        return {};
    }
    if (earlier.size() > kMaxEarlierSettingsBytes) {
        return QStringLiteral("\"%1\" é grande demais para ser um arquivo de configurações")
            .arg(earlier.filePath());
    }
    try {
        writeFileAtomically(path, readWholeFile(earlier.filePath()));
    } catch (const Failure& failure) {
        return failure.text();
    }
    return {};
}
