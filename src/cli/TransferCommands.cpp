// upload and download.
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <exception>
#include <functional>

#include "cli/CommandSession.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/Credentials.h"
#include "cli/ExitCode.h"
#include "cli/JsonReport.h"
#include "cli/Unreachable.h"
#include "core/Failure.h"
#include "core/Files.h"
#include "local/DefinitionsFile.h"
#include "local/FolderName.h"
#include "transfer/ParallelFiles.h"

namespace {

struct Sides {
    QString prefix;
    QString folder;
};

Sides sidesOf(const CommandContext& context, const char* command) {
    Sides sides{context.parser.value(QStringLiteral("adventure")),
                context.parser.value(QStringLiteral("folder"))};
    if (sides.prefix.isEmpty() || sides.folder.isEmpty()) {
        throw CommandStop{kUsage, QStringLiteral("Uso: integrador-cli %1 --adventure PREFIXO "
                                                 "--folder PASTA")
                                      .arg(QLatin1String(command))};
    }
    return sides;
}

// --jobs: how many files of a stage go at once; 1 unless given.
int jobsOf(const CommandContext& context) {
    const QString option = QStringLiteral("jobs");
    if (!context.parser.isSet(option)) {
        return 1;
    }
    const QString value = context.parser.value(option);
    bool number = false;
    const int jobs = value.toInt(&number);
    const bool digitsOnly =
        std::all_of(value.begin(), value.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!number || !digitsOnly || jobs < 1 || jobs > ParallelFiles::kMaxJobs) {
        throw CommandStop{kUsage, QStringLiteral("--jobs precisa de um número de 1 a %1: %2")
                                      .arg(ParallelFiles::kMaxJobs)
                                      .arg(shown(value))};
    }
    return jobs;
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

// Logged in, both sides chosen and counted, as the window's user has them before a transfer.
void prepare(CommandSession& session, const CommandContext& context, const Sides& sides,
             bool downloading = false) {
    const Credentials credentials = findCredentials(context.loginOption, context.settingsPath);
    session.logIn(credentials.login, credentials.password);
    session.selectAdventure(sides.prefix);
    if (downloading) {
        needAdventureFolder(context, sides.folder);
    }
    session.chooseFolder(sides.folder);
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

bool jsonLines(const CommandContext& context) {
    return context.parser.isSet(QStringLiteral("json"));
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
    const bool only = context.parser.isSet(QStringLiteral("only"));
    if (only == context.arguments.isEmpty()) {
        throw CommandStop{kUsage, only ? QStringLiteral("--only precisa de pelo menos um ARQUIVO.")
                                       : QStringLiteral("Os ARQUIVOs vão com --only.")};
    }
    CommandSession session(context.velmoraDir, context.quiet, jsonLines(context));
    prepare(session, context, sides);

    Session::FileChoice wanted;
    if (only) {
        const QSet<QString> named(context.arguments.begin(), context.arguments.end());
        wanted = [named](const QString& file) { return named.contains(file); };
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
        return kSuccess;
    }

    qint64 bytes = 0;
    for (const PlannedFile& planned : plan) {
        bytes += planned.bytes;
    }
    session.report.begin(int(plan.size()), bytes);
    session.core.setJobs(jobs);
    const Transfer transfer = session.core.upload(wanted);
    finish(session, transfer);

    int refused = 0;
    for (const FileEvent& file : transfer.files) {
        if (!file.accepted) {
            printErr(QStringLiteral("%1: %2").arg(shown(file.file), shown(file.reply)));
            ++refused;
        }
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
    if (!context.arguments.isEmpty()) {
        throw CommandStop{kUsage, QStringLiteral("download não recebe ARQUIVOs.")};
    }
    CommandSession session(context.velmoraDir, context.quiet, jsonLines(context));
    prepare(session, context, sides, true);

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
    session.core.setJobs(jobs);
    const Transfer transfer = session.core.download();
    finish(session, transfer);

    int missed = 0;
    bool mediaFailed = false;
    for (const FileEvent& file : transfer.files) {
        if (!file.accepted) {
            printErr(QStringLiteral("%1: não baixado").arg(shown(file.file)));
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

}  // namespace

int runUpload(const CommandContext& context) {
    return endedInJson(context, [&context] { return upload(context); });
}

int runDownload(const CommandContext& context) {
    return endedInJson(context, [&context] { return download(context); });
}
