/*
 * Runs the command line program, or another one, as a child process with a small environment of
 * its own, and collects its output and exit code. The constructor fills the environment; run and
 * runProgram then wait for the child to end, while start hands the running process to the caller.
 * answerPrelude gives the scripted server its replies for a login and four lists.
 */
#include "support/CliProcess.h"

#include <QProcess>

#include "support/ScriptedServer.h"

CliProcess::CliProcess(const QString& siteRoot, const QString& velmoraDir)
    : velmoraDir_(velmoraDir) {
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    // Just these variables are taken over from the test's environment, and only if set; anything
    // else the caller's shell holds, such as a login, is not copied into env_.
    for (const char* kept : {"PATH", "HOME", "LANG", "ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (system.contains(QLatin1String(kept))) {
            env_.insert(QLatin1String(kept), system.value(QLatin1String(kept)));
        }
    }
    env_.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env_.insert(QStringLiteral("TREVANDA_SITE_ROOT"), siteRoot);
    // The key of remembered passwords stays in the test's own folder.
    env_.insert(QStringLiteral("XDG_CONFIG_HOME"), velmoraDir + QStringLiteral("/.config"));
    // So do the push records and the adventures folders remember.
    env_.insert(QStringLiteral("XDG_DATA_HOME"), velmoraDir + QStringLiteral("/.local/share"));
}

CliRun CliProcess::run(const QStringList& arguments,
                       const std::function<void(qint64 pid)>& whileRunning) const {
    return runProgram(QStringLiteral(INTEGRADOR_CLI_BIN), arguments, whileRunning);
}

std::unique_ptr<QProcess> CliProcess::start(const QStringList& arguments) const {
    auto process = std::make_unique<QProcess>();
    prepare(*process);
    process->start(QStringLiteral(INTEGRADOR_CLI_BIN), arguments);
    if (!process->waitForStarted(kDeadlineMs)) {
        return nullptr;
    }
    // The child sees the end of its input at once, so a prompt can't wait for typing.
    process->closeWriteChannel();
    return process;
}

CliRun CliProcess::runProgram(const QString& program, const QStringList& arguments,
                              const std::function<void(qint64 pid)>& whileRunning) const {
    QProcess process;
    prepare(process);
    process.start(program, arguments);
    CliRun result;
    if (!process.waitForStarted(kDeadlineMs)) {
        return result;
    }
    process.closeWriteChannel();
    if (whileRunning) {
        // Called on this thread before the wait for the end: the time it takes doesn't count
        // towards the deadline below, and the child may already have ended.
        whileRunning(process.processId());
    }
    if (!process.waitForFinished(kDeadlineMs)) {
        process.kill();
        // Waits for the killed child, so that the output it had written can still be read. Its
        // exit status is a crash, which leaves exitCode as CliRun set it.
        process.waitForFinished();
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    return result;
}

std::unique_ptr<CliProcess> loggedInCli(const QString& siteRoot, const QString& velmoraDir) {
    auto cli = std::make_unique<CliProcess>(siteRoot, velmoraDir);
    cli->setEnv(QStringLiteral("TREVANDA_LOGIN"), QStringLiteral("ana"));
    cli->setEnv(QStringLiteral("TREVANDA_PASSWORD"), QStringLiteral("pw"));
    return cli;
}

void answerPrelude(ScriptedServer& server, const QByteArray& scripts, const QByteArray& objects,
                   const QByteArray& files) {
    using Reply = ScriptedServer::Reply;
    server.answerNext(
        "velLog.php",
        Reply::ok("Ok\r\nana\r\nAna\r\na@x\r\n42\r\nv\r\n-\r\n8\r\n9\r\n-\r\nz\r\n-"));
    server.answerNext("velList.php", Reply::ok("Ok\r\nJogo|cast"));
    server.answerNext("velLsScp.php", Reply::ok(scripts));
    server.answerNext("velLsObj.php", Reply::ok(objects));
    server.answerNext("velLsArq.php", Reply::ok(files));
}
