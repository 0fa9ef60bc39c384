/*
 * Starts the command-line program: core dumps are dealt with before anything else, and runCli()'s
 * result becomes the exit code.
 */
#include <QCoreApplication>

#include "cli/CliApp.h"
#include "settings/CoreDumps.h"

int main(int argc, char* argv[]) {
    keepPasswordsOutOfCoreDumps();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("integrador-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(INTEGRADOR_VERSION));
    return runCli(QCoreApplication::arguments());
}
