/*
 * Passes the address to xdg-open as one argument, without a shell.
 */
#include "cli/PageOpener.h"

#include <QProcess>

void openWithDesktop(const QString& address) {
    QProcess::startDetached(QStringLiteral("xdg-open"), {address});
}
