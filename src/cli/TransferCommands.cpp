// upload and download.
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <memory>

#include "adventure/DefinitionsFile.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/Credentials.h"
#include "cli/ExitCode.h"
#include "cli/Session.h"
#include "mirror/Mirror.h"
#include "mirror/ParallelFiles.h"
#include "mirror/ServerCounts.h"
#include "mirror/TransferStages.h"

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

// One file after another on the session's connection, as the window does, unless more are
// asked for.
std::unique_ptr<FileRunner> runnerFor(Session& session, int jobs) {
    if (jobs == 1) {
        return nullptr;
    }
    return std::make_unique<ParallelFiles>(session.http, jobs);
}

// Logged in, both sides chosen and counted, as the window's user has them before a transfer.
void prepare(Session& session, const CommandContext& context, const Sides& sides) {
    const Credentials credentials = findCredentials(context.loginOption, context.settingsPath);
    session.logIn(credentials.login, credentials.password);
    session.selectAdventure(sides.prefix);
    session.chooseFolder(sides.folder);
}

// Only the stage lines and the end of a transfer are progress worth a line of their own.
void showStageLines(Session& session, const QStringList& stageTexts) {
    session.ports.onStatus = [&session, stageTexts](const QString& text) {
        if (stageTexts.contains(text)) {
            session.report.stage(text);
        }
    };
}

const char* kindName(StageKind kind, const char* extension) {
    switch (kind) {
        case StageKind::Text:
            return qstrcmp(extension, "scp") == 0 ? "script" : "objeto";
        case StageKind::Definitions:
            return "definições";
        case StageKind::Media:
            break;
    }
    return "mídia";
}

struct PlannedFile {
    const UploadStage* stage;
    QString file;
    qint64 bytes;
};

QList<PlannedFile> uploadPlan(const SharedState& state, const Mirror::FileChoice& wanted) {
    QList<PlannedFile> plan;
    for (const UploadStage& stage : uploadStages()) {
        for (const QString& file : stageFiles(stage, state.AdvDir, state.AdvName)) {
            if (!wanted || wanted(file)) {
                plan << PlannedFile{&stage, file, QFileInfo(state.AdvDir + file).size()};
            }
        }
    }
    return plan;
}

}  // namespace

int runUpload(const CommandContext& context) {
    const Sides sides = sidesOf(context, "upload");
    const int jobs = jobsOf(context);
    const bool only = context.parser.isSet(QStringLiteral("only"));
    if (only == context.arguments.isEmpty()) {
        throw CommandStop{kUsage, only ? QStringLiteral("--only precisa de pelo menos um ARQUIVO.")
                                       : QStringLiteral("Os ARQUIVOs vão com --only.")};
    }
    Session session(context.velmoraDir, context.quiet);
    prepare(session, context, sides);

    Mirror::FileChoice wanted;
    if (only) {
        const QSet<QString> named(context.arguments.begin(), context.arguments.end());
        wanted = [named](const QString& file) { return named.contains(file); };
    }
    const QList<PlannedFile> plan = uploadPlan(session.state, wanted);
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
            printOut(
                QStringLiteral("enviaria %1 %2 (%3 bytes)")
                    .arg(QString::fromUtf8(kindName(planned.stage->kind, planned.stage->extension)),
                         shown(planned.file))
                    .arg(planned.bytes));
        }
        return kSuccess;
    }

    QStringList stageTexts{QStringLiteral("Upload completo.")};
    qint64 bytes = 0;
    for (const UploadStage& stage : uploadStages()) {
        stageTexts << QString::fromUtf8(stage.status);
    }
    for (const PlannedFile& planned : plan) {
        bytes += planned.bytes;
    }
    showStageLines(session, stageTexts);
    session.report.begin(int(plan.size()), bytes);
    const std::unique_ptr<FileRunner> runner = runnerFor(session, jobs);
    Mirror(session.ports.all(), session.state, session.http, &session.report, runner.get())
        .upload(wanted);
    session.report.end();

    if (!session.report.refused.isEmpty()) {
        for (const auto& [file, reply] : session.report.refused) {
            printErr(QStringLiteral("%1: %2").arg(shown(file), shown(reply)));
        }
        throw CommandStop{
            kRefused,
            QStringLiteral("O Trevanda recusou %1 arquivo(s).").arg(session.report.refused.size())};
    }
    return kSuccess;
}

int runDownload(const CommandContext& context) {
    const Sides sides = sidesOf(context, "download");
    const int jobs = jobsOf(context);
    if (!context.arguments.isEmpty()) {
        throw CommandStop{kUsage, QStringLiteral("download não recebe ARQUIVOs.")};
    }
    Session session(context.velmoraDir, context.quiet);
    prepare(session, context, sides);
    const std::unique_ptr<FileRunner> runner = runnerFor(session, jobs);
    Mirror mirror(session.ports.all(), session.state, session.http, &session.report, runner.get());

    if (context.parser.isSet(QStringLiteral("dry-run"))) {
        for (const DownloadStage& stage : downloadStages()) {
            QStringList files;
            if (stage.kind == StageKind::Definitions) {
                files << QFileInfo(definitionsPath(session.state.AdvDir, session.state.AdvName))
                             .fileName();
            }
            for (const QString& name : mirror.serverNames(stage)) {
                files << (stage.kind == StageKind::Text
                              ? name + QLatin1Char('.') + QLatin1String(stage.extension)
                              : name);
            }
            for (const QString& file : files) {
                const bool replaces = QFileInfo::exists(session.state.AdvDir + file);
                printOut(
                    QStringLiteral("gravaria %1%2")
                        .arg(shown(file), replaces ? QStringLiteral(" (substitui)") : QString()));
            }
        }
        return kSuccess;
    }

    QStringList stageTexts{QStringLiteral("Download completo.")};
    for (const DownloadStage& stage : downloadStages()) {
        stageTexts << QString::fromUtf8(stage.status);
    }
    showStageLines(session, stageTexts);
    session.report.begin(std::max(session.state.ServerTotal + 1, 1), -1);
    mirror.download();
    session.report.end();

    const QStringList& missed = session.report.notWritten;
    if (!missed.isEmpty()) {
        const bool mediaFailed = std::any_of(missed.begin(), missed.end(), hasMediaExtension);
        for (const QString& file : missed) {
            printErr(QStringLiteral("%1: não baixado").arg(shown(file)));
        }
        throw CommandStop{mediaFailed ? kUnreachable : kRefused,
                          QStringLiteral("%1 arquivo(s) não baixado(s).").arg(missed.size())};
    }
    return kSuccess;
}
