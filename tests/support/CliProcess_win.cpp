#include <QProcess>

#include "support/CliProcess.h"

// Windows gives a child no pseudo-terminal of the test's own to read back.
bool CliProcess::hasTerminals() {
    return false;
}

CliRun CliProcess::runOnTerminal(const QStringList& /*arguments*/, int /*columns*/) const {
    return {};
}

void CliProcess::prepare(QProcess& process) const {
    process.setProcessEnvironment(env_);
    process.setWorkingDirectory(velmoraDir_);
}
