// upload and download.
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>

#include "cli/CommandSession.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/Credentials.h"
#include "cli/ExitCode.h"
#include "cli/Interrupts.h"
#include "cli/JsonReport.h"
#include "cli/Sides.h"
#include "cli/Unreachable.h"
#include "cli/WatchLoop.h"
#include "core/Failure.h"
#include "core/Files.h"
#include "core/TextLines.h"
#include "local/DefinitionsFile.h"
#include "local/FolderName.h"
#include "transfer/ParallelFiles.h"

namespace {

Sides sidesOf(const CommandContext& context, const char* command) {
    return findSides(context, QStringLiteral("Uso: integrador-cli %1 --adventure PREFIXO "
                                             "--folder PASTA")
                                  .arg(QLatin1String(command)));
}

// As many files at once as sync tools carry by default: over a slow link the round trips
// overlap, and four connections are no burden on the service.
constexpr int kDefaultJobs = 4;

// A whole-number option from `least` to `most`, digits only; `fallback` when not given.
int numberOption(const CommandContext& context, const char* name, int least, int most,
                 int fallback) {
    const QString option = QString::fromLatin1(name);
    if (!context.parser.isSet(option)) {
        return fallback;
    }
    const QString value = context.parser.value(option);
    bool number = false;
    const int n = value.toInt(&number);
    const bool digitsOnly =
        std::all_of(value.begin(), value.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!number || !digitsOnly || n < least || n > most) {
        throw CommandStop{kUsage, QStringLiteral("--%1 precisa de um número de %2 a %3: %4")
                                      .arg(option)
                                      .arg(least)
                                      .arg(most)
                                      .arg(shown(value))};
    }
    return n;
}

// --jobs: how many files of a stage go at once.
int jobsOf(const CommandContext& context) {
    return numberOption(context, "jobs", 1, ParallelFiles::kMaxJobs, kDefaultJobs);
}

// --retries: how many times a file whose request failed on the connection, or with a 5xx, goes
// again.
int retriesOf(const CommandContext& context) {
    constexpr int kDefaultRetries = 3;
    constexpr int kMostRetries = 10;
    return numberOption(context, "retries", 0, kMostRetries, kDefaultRetries);
}

// The terminal's rules for a file whose request failed: tried again, and refused at the HTTP
// level it is that file's answer, the others going on.
void carryOnFailures(CommandSession& session, int retries) {
    session.core.setFileFailures({retries, true});
}

// The folder a download fills must be an adventure folder already, as in the window; with
// --create it is made first, with an empty definitions file. Either way the text says what
// is missing. A name that is not a bare folder name is left to chooseFolder to refuse.
void needAdventureFolder(const CommandContext& context, const QString& folder) {
    const QString path = context.velmoraDir + folder + QLatin1Char('/');
    const bool exists = QFileInfo(path).isDir();
    if (!isBareFolderName(folder) || (exists && findDefinitionsFile(path, folder).has_value())) {
        return;
    }
    const QString definitions = folder + QStringLiteral(".ini");
    if (!context.parser.isSet(QStringLiteral("create")) ||
        context.parser.isSet(QStringLiteral("dry-run"))) {
        throw CommandStop{
            kUsage,
            (exists ? QStringLiteral("A pasta \"%1\" não tem o arquivo de definições \"%2\"")
                    : QStringLiteral("A pasta \"%1\" não existe na pasta Velmora"))
                    .arg(shown(folder), shown(definitions)) +
                (context.parser.isSet(QStringLiteral("dry-run"))
                     ? QStringLiteral("; --dry-run não cria nada.")
                     : QStringLiteral("; --create a faz, com o arquivo de definições vazio.")),
        };
    }
    if (!exists && !QDir().mkdir(path)) {
        throw Failure(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(path));
    }
    writeFileAtomically(path + definitions, QByteArray());
}

// Logged in, both sides chosen and counted, as the window's user has them before a transfer;
// the folder remembers its adventure from then on.
void prepare(CommandSession& session, const Sides& sides, const Credentials& credentials,
             bool downloading = false) {
    const CommandContext& context = sides.context;
    session.core.expectAdventure(sides.prefix);
    session.logIn(credentials.login, credentials.password);
    session.selectAdventure(sides.prefix);
    if (downloading) {
        needAdventureFolder(context, sides.folder);
    }
    session.chooseFolder(sides.folder);
    rememberSides(sides, credentials.login);
}

void prepare(CommandSession& session, const Sides& sides, bool downloading = false) {
    const CommandContext& context = sides.context;
    prepare(session, sides, findCredentials(context.loginOption, context.settingsPath),
            downloading);
}

const char* kindName(ItemKind kind) {
    switch (kind) {
        case ItemKind::Script:
            return "script";
        case ItemKind::Object:
            return "objeto";
        case ItemKind::Definitions:
            return "definições";
        case ItemKind::Media:
            break;
    }
    return "mídia";
}

// A transfer that ran to its end shows its last status line, as a stage's is shown.
void finish(CommandSession& session, const Transfer& transfer) {
    if (transfer.outcome == Outcome::Done) {
        session.report.stage(transfer.message);
    }
    session.report.end();
    session.require(transfer);
}

// Runs the transfer with Ctrl-C and SIGTERM asking the session to stop, `notice` said when
// the first arrives; a transfer so stopped ends the command with kInterrupted and `why`. A stop
// asked during the last file ends it the same way, though nothing was left to stop.
Transfer interruptible(CommandSession& session, const std::function<Transfer()>& transfer,
                       const QString& why, const QString& notice = {}) {
    const Interrupts interrupts(session.core, notice);
    Transfer done;
    try {
        done = transfer();
    } catch (const TransferStopped&) {
        session.report.end();
        throw CommandStop{kInterrupted, why};
    }
    if (interrupts.arrived()) {
        finish(session, done);
        throw CommandStop{kInterrupted, QStringLiteral("Interrompido, mas a transferência já "
                                                       "tinha terminado.")};
    }
    return done;
}

bool jsonLines(const CommandContext& context) {
    return context.parser.isSet(QStringLiteral("json"));
}

// What --changed left out, as a count.
void printUnchanged(const CommandContext& context, std::optional<int> unchanged) {
    if (!unchanged) {
        return;
    }
    if (jsonLines(context)) {
        JsonReport::unchanged(*unchanged);
        return;
    }
    printOut(QStringLiteral("%1 arquivo(s) sem mudança, não enviado(s).").arg(*unchanged));
}

// With --json the last line on stdout says how the command ended, whatever ended it.
int endedInJson(const CommandContext& context, const std::function<int()>& command) {
    if (!jsonLines(context)) {
        return command();
    }
    try {
        const int code = command();
        JsonReport::endOf(code, {});
        return code;
    } catch (const CommandStop& stop) {
        JsonReport::endOf(stop.code, stop.text);
        throw;
    } catch (const Failure& failure) {
        const CommandStop stop = stopFor(failure);
        JsonReport::endOf(stop.code, stop.text);
        throw stop;
    } catch (const std::exception& error) {
        JsonReport::endOf(kUnreachable, QString::fromLocal8Bit(error.what()));
        throw;
    }
}

int upload(const CommandContext& context) {
    const Sides sides = sidesOf(context, "upload");
    const int jobs = jobsOf(context);
    const int retries = retriesOf(context);
    const bool only = context.parser.isSet(QStringLiteral("only"));
    if (only == context.arguments.isEmpty()) {
        throw CommandStop{kUsage, only ? QStringLiteral("--only precisa de pelo menos um ARQUIVO.")
                                       : QStringLiteral("Os ARQUIVOs vão com --only.")};
    }
    const bool changed = context.parser.isSet(QStringLiteral("changed"));
    if (changed && only) {
        throw CommandStop{kUsage, QStringLiteral("--changed e --only não vão juntos.")};
    }
    const bool checksum = context.parser.isSet(QStringLiteral("checksum"));
    if (checksum && !changed) {
        throw CommandStop{kUsage, QStringLiteral("--checksum vai com --changed.")};
    }
    CommandSession session(sides.context.velmoraDir, context.quiet, jsonLines(context));
    session.core.setJobs(jobs);
    prepare(session, sides);

    Session::FileChoice wanted;
    if (only) {
        const QSet<QString> named(context.arguments.begin(), context.arguments.end());
        wanted = [named](const QString& file) { return named.contains(file); };
    }
    std::optional<int> unchanged;
    if (changed) {
        const Changes changes = session.core.changedFiles(checksum);
        session.require(changes);
        const QSet<QString> send(changes.files.begin(), changes.files.end());
        wanted = [send](const QString& file) { return send.contains(file); };
        unchanged = changes.unchanged;
    }
    const QList<PlannedFile> plan = session.core.uploadPlan(wanted);
    if (only) {
        QSet<QString> missing(context.arguments.begin(), context.arguments.end());
        for (const PlannedFile& planned : plan) {
            missing.remove(planned.file);
        }
        if (!missing.isEmpty()) {
            throw CommandStop{
                kUsage,
                QStringLiteral("Não é um arquivo que o upload envia desta "
                               "pasta: %1")
                    .arg(shown(
                        QStringList(missing.begin(), missing.end()).join(QStringLiteral(", "))))};
        }
    }

    if (context.parser.isSet(QStringLiteral("dry-run"))) {
        for (const PlannedFile& planned : plan) {
            if (jsonLines(context)) {
                JsonReport::planned(planned);
                continue;
            }
            printOut(QStringLiteral("enviaria %1 %2 (%3 bytes)")
                         .arg(QString::fromUtf8(kindName(planned.kind)), shown(planned.file))
                         .arg(planned.bytes));
        }
        printUnchanged(context, unchanged);
        return kSuccess;
    }
    printUnchanged(context, unchanged);
    if (changed && plan.isEmpty()) {
        return kSuccess;
    }

    qint64 bytes = 0;
    for (const PlannedFile& planned : plan) {
        bytes += planned.bytes;
    }
    session.report.begin(int(plan.size()), bytes);
    carryOnFailures(session, retries);
    const Transfer transfer = interruptible(
        session, [&] { return session.core.upload(wanted); },
        QStringLiteral("Interrompido; os arquivos seguintes não foram enviados."),
        QStringLiteral("Parando depois do que está sendo enviado; outro Ctrl-C para de imediato."));
    finish(session, transfer);

    int refused = 0;
    for (const FileEvent& file : transfer.files) {
        if (file.accepted) {
            continue;
        }
        if (file.failure.isEmpty()) {
            printErr(QStringLiteral("%1: %2").arg(shown(file.file), shown(file.reply)));
        } else {
            printErr(QStringLiteral("o Trevanda recusou %1: %2")
                         .arg(shown(file.file), shown(file.failure)));
        }
        ++refused;
    }
    if (refused > 0) {
        throw CommandStop{kRefused,
                          QStringLiteral("O Trevanda recusou %1 arquivo(s).").arg(refused)};
    }
    return kSuccess;
}

int download(const CommandContext& context) {
    const Sides sides = sidesOf(context, "download");
    const int jobs = jobsOf(context);
    const int retries = retriesOf(context);
    if (!context.arguments.isEmpty()) {
        throw CommandStop{kUsage, QStringLiteral("download não recebe ARQUIVOs.")};
    }
    CommandSession session(sides.context.velmoraDir, context.quiet, jsonLines(context));
    session.core.setJobs(jobs);
    prepare(session, sides, true);

    if (context.parser.isSet(QStringLiteral("dry-run"))) {
        for (const PlannedFile& planned : session.core.downloadPlan()) {
            if (jsonLines(context)) {
                JsonReport::planned(planned);
                continue;
            }
            printOut(QStringLiteral("gravaria %1%2")
                         .arg(shown(planned.file),
                              planned.replaces ? QStringLiteral(" (substitui)") : QString()));
        }
        return kSuccess;
    }

    session.report.begin(std::max(session.state().ServerTotal + 1, 1), -1);
    carryOnFailures(session, retries);
    const Transfer transfer = interruptible(
        session, [&] { return session.core.download(); },
        QStringLiteral("Interrompido; o arquivo que vinha foi descartado, os seguintes não "
                       "foram baixados."));
    finish(session, transfer);

    int missed = 0;
    bool mediaFailed = false;
    for (const FileEvent& file : transfer.files) {
        if (!file.accepted) {
            printErr(file.failure.isEmpty()
                         ? QStringLiteral("%1: não baixado").arg(shown(file.file))
                         : QStringLiteral("%1: não baixado: %2")
                               .arg(shown(file.file), shown(file.failure)));
            mediaFailed = mediaFailed || file.kind == ItemKind::Media;
            ++missed;
        }
    }
    if (missed > 0) {
        throw CommandStop{mediaFailed ? kUnreachable : kRefused,
                          QStringLiteral("%1 arquivo(s) não baixado(s).").arg(missed)};
    }
    return kSuccess;
}

int watch(const CommandContext& context) {
    const Sides sides = sidesOf(context, "watch");
    const bool json = jsonLines(context);
    // The watch prints a line per file itself, and no progress; with --json, the events.
    CommandSession session(sides.context.velmoraDir, true, json);
    // Read once: the password's variable is cleared once read.
    const Credentials credentials =
        findCredentials(sides.context.loginOption, sides.context.settingsPath);
    Interrupts interrupts(session.core);
    WatchLoop watch(
        session.core, session.frontEnd, interrupts, context.quiet, shown(sides.folder),
        [json, &session](const FileEvent& file) {
            if (json) {
                session.report.fileFinished(file);
                return;
            }
            printOut(QStringLiteral("%1 %2: %3")
                         .arg(QString::fromUtf8(kindName(file.kind)), shown(file.file),
                              shown(trimControl(file.reply))));
        },
        [json](const QString& file) {
            if (json) {
                JsonReport::deleted(file);
                return;
            }
            printOut(QStringLiteral("%1: apagado na pasta; o Trevanda não apaga, a cópia de lá "
                                    "fica.")
                         .arg(shown(file)));
        });
    // A service that can't be reached at the start is waited for, as later; anything else
    // that stops the steps ends the watch.
    watch.run([&session, &sides, &credentials]() -> std::optional<QString> {
        try {
            prepare(session, sides, credentials);
        } catch (const CommandStop& stop) {
            if (stop.code != kUnreachable) {
                throw;
            }
            return stop.text;
        } catch (const Failure& failure) {
            const CommandStop stop = stopFor(failure);
            if (stop.code != kUnreachable) {
                throw;
            }
            return stop.text;
        }
        return std::nullopt;
    });
    return kSuccess;
}

}  // namespace

int runUpload(const CommandContext& context) {
    return endedInJson(context, [&context] { return upload(context); });
}

int runDownload(const CommandContext& context) {
    return endedInJson(context, [&context] { return download(context); });
}

int runWatch(const CommandContext& context) {
    return endedInJson(context, [&context] { return watch(context); });
}
