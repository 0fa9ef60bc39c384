#include <QCoreApplication>

#include "cli/CliApp.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("integrador-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(INTEGRADOR_VERSION));
    return runCli(QCoreApplication::arguments());
}
