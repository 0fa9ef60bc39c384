/*
 * Lists which scripts, objects and media lie on the local side, the server or both. localSide
 * gathers the local files from the upload stages; compareSides merges them with the server's
 * names, one kind at a time, through compareKind.
 */
#include "transfer/FolderComparison.h"

#include <QMap>
#include <algorithm>

#include "transfer/ServerCounts.h"
#include "transfer/TransferStages.h"

namespace {

// The pair must exist in uploadStages(): reaching the end is undefined behaviour, not a reported
// error.
const UploadStage& stageFor(StageKind kind, const char* extension) {
    for (const UploadStage& stage : uploadStages()) {
        if (stage.kind == kind && qstrcmp(stage.extension, extension) == 0) {
            return stage;
        }
    }
    Q_UNREACHABLE();
}

void compareKind(ItemKind kind, const QStringList& localFiles, const QStringList& serverNames,
                 const UploadStage* textStage, QList<FileEntry>& entries) {
    // Keyed by item name, so local files must go in first for the server's names to find them; the
    // key order also sorts the entries.
    QMap<QString, FileEntry> byName;
    for (const QString& file : localFiles) {
        const QString name = textStage ? itemName(*textStage, file) : file;
        byName.insert(name, {kind, name, file, Presence::LocalOnly, std::nullopt});
    }
    for (const QString& name : serverNames) {
        // A server name that isn't a plain file name, or a media name without a media extension,
        // gets no entry.
        if (!isPlainFileName(name) || (kind == ItemKind::Media && !hasMediaExtension(name))) {
            continue;
        }
        auto found = byName.find(name);
        if (found == byName.end()) {
            byName.insert(name, {kind, name, QString(), Presence::ServerOnly, std::nullopt});
        } else {
            found->where = Presence::Both;
        }
    }
    entries << byName.values();
}

}  // namespace

SideLists localSide(const QString& advDir) {
    SideLists local;
    for (const UploadStage& stage : uploadStages()) {
        if (stage.kind == StageKind::Definitions) {
            continue;
        }
        QStringList files = stageFiles(stage, advDir, QString());
        // Sorts within this stage only; stages that share a list follow one another.
        files.sort();
        const bool script = qstrcmp(stage.extension, "scp") == 0;
        QStringList& list = stage.kind == StageKind::Media ? local.media
                            : script                       ? local.scripts
                                                           : local.objects;
        list << files;
    }
    return local;
}

QList<FileEntry> compareSides(const SideLists& local, const SideLists& server) {
    QList<FileEntry> entries;
    compareKind(ItemKind::Script, local.scripts, server.scripts, &stageFor(StageKind::Text, "scp"),
                entries);
    compareKind(ItemKind::Object, local.objects, server.objects, &stageFor(StageKind::Text, "obj"),
                entries);
    // Media has no text stage, so its file names are compared as they are.
    compareKind(ItemKind::Media, local.media, server.media, nullptr, entries);
    return entries;
}
