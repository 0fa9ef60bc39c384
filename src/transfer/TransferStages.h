#pragma once

#include <QString>
#include <QStringList>
#include <span>

// The stages of the upload and the download, in the order they run. A stage's files go one
// after another; the next stage starts when one ends.

enum class StageKind { Text, Definitions, Media };

struct UploadStage {
    StageKind kind;
    const char* status;     // shown when the stage starts
    const char* extension;  // the listing pattern's; nullptr for the definitions file
    const char* script;
    const char* nameKey;  // the item key; nullptr for the definitions file
};
std::span<const UploadStage> uploadStages();

// The files a stage sends, as the folder lists them now: bare names. The definitions stage
// gives its one file, whether or not it exists.
QStringList stageFiles(const UploadStage& stage, const QString& advDir, const QString& advName);
// The item value a file is sent under: a text file's name up to its first ".", a media file's
// whole name.
QString itemName(const UploadStage& stage, const QString& file);

struct DownloadStage {
    StageKind kind;
    const char* status;
    const char* listScript;  // nullptr for the definitions file
    const char* itemScript;  // nullptr for media, fetched by address
    const char* nameKey;
    const char* extension;  // the extension a text item is written with
};
std::span<const DownloadStage> downloadStages();

// The six media extensions in the order the upload sends them.
std::span<const char* const> mediaExtensions();
