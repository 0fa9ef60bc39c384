/*
 * Runs a FolderPush inside a local event loop and prints what it reports, while sent and deleted
 * files go to the callbacks given at construction. In run() the interrupts and the push's onEnd
 * are tied to the loop's end, and files the front end finishes are handed to the push. Only
 * watching() and caughtUp() heed `quiet_`; the other messages are printed regardless.
 */
#include "cli/WatchLoop.h"

#include <QEventLoop>
#include <QLocale>

#include "cli/CliFrontEnd.h"
#include "cli/Console.h"
#include "cli/Interrupts.h"
#include "core/Failure.h"

namespace {

QString counted(int number) {
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(number);
}

}  // namespace

WatchLoop::WatchLoop(Session& session, CliFrontEnd& frontEnd, Interrupts& interrupts, bool quiet,
                     QString folderName, std::function<void(const FileEvent&)> sent,
                     std::function<void(const QString&)> deleted)
    : session_(session),
      frontEnd_(frontEnd),
      interrupts_(interrupts),
      quiet_(quiet),
      folderName_(std::move(folderName)),
      sent_(std::move(sent)),
      deleted_(std::move(deleted)) {}

void WatchLoop::run(FolderPush::Connect connect) {
    QEventLoop loop;
    if (!interrupts_.quits(loop)) {
        throw Failure(QStringLiteral("Não foi possível esperar por Ctrl-C."));
    }
    FolderPush push(session_, *this, std::move(connect));
    push.onEnd = [&loop] { loop.quit(); };
    frontEnd_.onFileFinished = [&push](const FileEvent& file) { push.heard(file); };
    push.start();
    // Quitting a loop that isn't running yet has no effect, so an interrupt that came before this
    // point must be checked for here, or exec() would go on waiting.
    if (!interrupts_.arrived()) {
        loop.exec();
    }
    // The callback refers to the local `push`, so it is taken off before rethrow() can leave run()
    // and `push` is destroyed.
    frontEnd_.onFileFinished = nullptr;
    push.rethrow();
}

void WatchLoop::unreachable(const QString& why) {
    printErr(QStringLiteral("O Trevanda não responde (%1); os arquivos salvos esperam e vão "
                            "quando ele responder.")
                 .arg(shown(why)));
}

void WatchLoop::reachableAgain() {
    printErr(QStringLiteral("O Trevanda voltou a responder."));
}

void WatchLoop::tooMany(int files, int leftOut) {
    // With 12000 files and 2000 left out, the line names 12.000, 10.000 and 2.000.
    printErr(QStringLiteral("A pasta tem %1 arquivos; só os primeiros %2 são observados, %3 não.")
                 .arg(counted(files), counted(files - leftOut), counted(leftOut)));
}

void WatchLoop::caughtUp(int files, bool atStart) {
    // Zero files is worth a line only at the start; a later catch-up that finds nothing stays
    // silent.
    if (quiet_ || (!atStart && files == 0)) {
        return;
    }
    printErr(files == 0 ? QStringLiteral("Nada mudou desde o último envio.")
                        : QStringLiteral("%1 arquivo(s) mudaram desde o último envio; vão agora.")
                              .arg(counted(files)));
}

void WatchLoop::watching() {
    if (!quiet_) {
        printErr(QStringLiteral("Observando a pasta %1; cada arquivo salvo vai para o Trevanda. "
                                "Ctrl-C termina.")
                     .arg(folderName_));
    }
}

void WatchLoop::sent(const FileEvent& file) {
    sent_(file);
}

void WatchLoop::notSent(const QString& file, const QString& why) {
    printErr(QStringLiteral("%1: não enviado (%2); vai de novo quando for salvo outra vez.")
                 .arg(shown(file), shown(why)));
}

void WatchLoop::deleted(const QString& file) {
    deleted_(file);
}

void WatchLoop::folderGone() {
    printErr(QStringLiteral("A pasta %1 sumiu; esperando que volte.").arg(folderName_));
}

void WatchLoop::folderBack() {
    printErr(QStringLiteral("A pasta %1 voltou.").arg(folderName_));
}
