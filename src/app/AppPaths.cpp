#include "app/AppPaths.h"

namespace {

qsizetype lastSeparator(const QString& path) {
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

}  // namespace

QString appDirOf(const QString& programPath) {
    return programPath.left(lastSeparator(programPath) + 1);
}

QString appNameOf(const QString& programPath) {
    const QString name = programPath.mid(lastSeparator(programPath) + 1);
    return name.size() <= 4 ? QString() : name.left(name.size() - 4);
}
