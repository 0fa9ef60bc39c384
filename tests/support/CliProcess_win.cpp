#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <QProcess>
#include <QStandardPaths>

#include "support/CliProcess.h"

// Windows gives a child no pseudo-terminal of the test's own to read back.
bool CliProcess::hasTerminals() {
    return false;
}

QString CliProcess::dataHome() const {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

CliRun CliProcess::runOnTerminal(const QStringList& /*arguments*/, int /*columns*/) const {
    return {};
}

// No console at all, as a process without a controlling terminal on Linux: a password prompt
// finds none to ask on.
void CliProcess::prepare(QProcess& process) const {
    process.setProcessEnvironment(env_);
    process.setWorkingDirectory(velmoraDir_);
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* arguments) { arguments->flags |= DETACHED_PROCESS; });
}
