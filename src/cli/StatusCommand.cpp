// status: the folder and the service adventure side by side.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/Credentials.h"
#include "cli/ExitCode.h"
#include "cli/Session.h"
#include "core/Failure.h"
#include "core/Files.h"
#include "core/TextLines.h"
#include "mirror/ComparingSink.h"
#include "mirror/FolderComparison.h"
#include "mirror/Mirror.h"
#include "mirror/WireNames.h"

namespace {

struct Warning {
    QString file;
    QString reason;
};

const char* kindKey(EntryKind kind) {
    switch (kind) {
        case EntryKind::Script:
            return "script";
        case EntryKind::Object:
            return "object";
        case EntryKind::Media:
            break;
    }
    return "media";
}

const char* whereKey(Presence where) {
    switch (where) {
        case Presence::LocalOnly:
            return "local";
        case Presence::ServerOnly:
            return "service";
        case Presence::Both:
            break;
    }
    return "both";
}

QString whereText(Presence where) {
    switch (where) {
        case Presence::LocalOnly:
            return QStringLiteral("só na pasta");
        case Presence::ServerOnly:
            return QStringLiteral("só no Trevanda");
        case Presence::Both:
            break;
    }
    return QStringLiteral("nos dois");
}

// Whether the service's copy differs: texts as the upload sends them (every line break made
// CR LF), media byte for byte as they arrive. Nothing when the copy could not be read.
std::optional<bool> differs(Mirror& mirror, const QString& advDir, const FileEntry& entry) {
    if (entry.kind == EntryKind::Media) {
        ComparingSink sink(advDir + entry.localFile);
        if (!sink.open()) {
            return std::nullopt;
        }
        try {
            mirror.fetchMedia(entry.name, sink);
        } catch (const Failure&) {
            return std::nullopt;
        }
        return !sink.matches();
    }
    const DownloadStage& stage = downloadStages()[entry.kind == EntryKind::Script ? 0 : 1];
    const std::optional<QByteArray> service = mirror.fetchText(stage, entry.name);
    if (!service) {
        return std::nullopt;
    }
    return withCrLfBreaks(readWholeFile(advDir + entry.localFile)) != withCrLfBreaks(*service);
}

const struct {
    FileKind kind;
    const char* key;
    const char* caption;
} kCounts[] = {{FileKind::Scripts, "scripts", "Scripts"},
               {FileKind::Objects, "objects", "Objetos"},
               {FileKind::Pictures, "pictures", "Imagens"},
               {FileKind::Sounds, "sounds", "Sons"}};

void printJson(const Session& session, const QList<FileEntry>& entries,
               const QList<Warning>& warnings) {
    QJsonObject local;
    QJsonObject service;
    for (const auto& count : kCounts) {
        local.insert(QLatin1String(count.key), session.ports.localCounts.value(count.kind));
        service.insert(QLatin1String(count.key), session.ports.serverCounts.value(count.kind));
    }
    QJsonArray files;
    for (const FileEntry& entry : entries) {
        QJsonObject file{{QStringLiteral("kind"), QLatin1String(kindKey(entry.kind))},
                         {QStringLiteral("name"), entry.name},
                         {QStringLiteral("where"), QLatin1String(whereKey(entry.where))}};
        if (!entry.localFile.isEmpty()) {
            file.insert(QStringLiteral("file"), entry.localFile);
        }
        if (entry.differs) {
            file.insert(QStringLiteral("differs"), *entry.differs);
        }
        files.append(file);
    }
    QJsonArray warned;
    for (const Warning& warning : warnings) {
        warned.append(QJsonObject{{QStringLiteral("file"), warning.file},
                                  {QStringLiteral("reason"), warning.reason}});
    }
    const QJsonObject root{
        {QStringLiteral("adventure"),
         QJsonObject{{QStringLiteral("prefix"), session.ports.prefix},
                     {QStringLiteral("name"), session.ports.serverName}}},
        {QStringLiteral("folder"), session.ports.localName},
        {QStringLiteral("counts"),
         QJsonObject{{QStringLiteral("local"), local}, {QStringLiteral("service"), service}}},
        {QStringLiteral("files"), files},
        {QStringLiteral("warnings"), warned}};
    writeRaw(stdout, QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented)));
}

void printText(const Session& session, const QList<FileEntry>& entries,
               const QList<Warning>& warnings) {
    printOut(QStringLiteral("Pasta: %1  Trevanda: %2 (%3)")
                 .arg(shown(session.ports.localName), shown(session.ports.serverName),
                      shown(session.ports.prefix)));
    printOut(
        QStringLiteral("%1 %2 %3")
            .arg(QString().leftJustified(8), QStringLiteral("pasta"), QStringLiteral("Trevanda")));
    for (const auto& count : kCounts) {
        printOut(QStringLiteral("%1 %2 %3")
                     .arg(QString::fromLatin1(count.caption).leftJustified(8))
                     .arg(session.ports.localCounts.value(count.kind), 5)
                     .arg(session.ports.serverCounts.value(count.kind), 8));
    }
    for (const FileEntry& entry : entries) {
        QString line = QStringLiteral("%1 %2 %3")
                           .arg(whereText(entry.where).leftJustified(15),
                                QString::fromLatin1(kindKey(entry.kind)).leftJustified(7),
                                shown(entry.localFile.isEmpty() ? entry.name : entry.localFile));
        if (entry.where == Presence::Both && entry.differs.has_value()) {
            line += *entry.differs ? QStringLiteral("  difere") : QStringLiteral("  igual");
        }
        printOut(line);
    }
    for (const Warning& warning : warnings) {
        printOut(QStringLiteral("aviso: %1: %2").arg(shown(warning.file), warning.reason));
    }
}

}  // namespace

int runStatus(const CommandContext& context) {
    const QString prefix = context.parser.value(QStringLiteral("adventure"));
    const QString folder = context.parser.value(QStringLiteral("folder"));
    if (prefix.isEmpty() || folder.isEmpty()) {
        throw CommandStop{kUsage, QStringLiteral("Uso: integrador-cli status --adventure PREFIXO "
                                                 "--folder PASTA [--content] [--json]")};
    }
    Session session(context.velmoraDir, context.quiet);
    const Credentials credentials = findCredentials(context.loginOption, context.settingsPath);
    session.logIn(credentials.login, credentials.password);
    session.selectAdventure(prefix);
    session.chooseFolder(folder);

    const SideLists server{session.report.scripts.mid(1), session.report.objects.mid(1),
                           session.report.media.mid(1)};
    QList<FileEntry> entries = compareSides(localSide(session.state.AdvDir), server);

    QList<Warning> warnings;
    for (const FileEntry& entry : entries) {
        if (entry.localFile.isEmpty()) {
            continue;
        }
        for (const QString& reason : wireNameProblems(entry.name)) {
            warnings << Warning{entry.localFile, reason};
        }
    }

    if (context.parser.isSet(QStringLiteral("content"))) {
        Mirror mirror(session.ports.all(), session.state, session.http);
        // Texts first: the media requests leave the media time-outs behind them.
        for (EntryKind kind : {EntryKind::Script, EntryKind::Object, EntryKind::Media}) {
            for (FileEntry& entry : entries) {
                if (entry.kind == kind && entry.where == Presence::Both) {
                    entry.differs = differs(mirror, session.state.AdvDir, entry);
                }
            }
        }
    }

    if (context.parser.isSet(QStringLiteral("json"))) {
        printJson(session, entries, warnings);
    } else {
        printText(session, entries, warnings);
    }
    return kSuccess;
}
