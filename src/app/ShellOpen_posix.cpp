/*
 * Tries the target as a web address, then as an executable file, and otherwise hands it to the
 * desktop.
 */
#include "app/ShellOpen.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

void openWithShell(const QString& target, const QString& parameters) {
    const QUrl address(target);
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        QDesktopServices::openUrl(address);
        return;
    }
    const QFileInfo file(target);
    if (file.isFile() && file.isExecutable()) {
        QProcess::startDetached(file.absoluteFilePath(), QProcess::splitCommand(parameters),
                                QDir::currentPath());
        return;
    }
    // A path that doesn't exist also ends here; a relative one is resolved against the current
    // folder.
    QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}
