/*
 * Lays out the upload and the download as two constant tables, one row per stage, and works out
 * what an upload stage sends. stageFiles() turns a row into file names, and itemName() turns each
 * name into its item value. The spans point at static arrays, so they stay valid for the whole
 * run.
 */
#include "transfer/TransferStages.h"

#include <QFileInfo>

#include "local/DefinitionsFile.h"
#include "local/ListFiles.h"

namespace {

const char* const kMediaExtensions[] = {"jpg", "png", "gif", "wav", "mp3", "ogg"};

// The media rows follow the order of kMediaExtensions; a change to one needs the same change in
// the other.
const UploadStage kUploadStages[] = {
    {StageKind::Text, "Espelhando os scripts...", "scp", "velPtScp.php", "Scp"},
    {StageKind::Text, "Espelhando os objetos...", "obj", "velPtObj.php", "Obj"},
    {StageKind::Definitions, "Espelhando as definições...", nullptr, "velPtDef.php", nullptr},
    {StageKind::Media, "Espelhando os arquivos jpg...", "jpg", "velPtImg.php", "Arq"},
    {StageKind::Media, "Espelhando os arquivos png...", "png", "velPtImg.php", "Arq"},
    {StageKind::Media, "Espelhando os arquivos gif...", "gif", "velPtImg.php", "Arq"},
    {StageKind::Media, "Espelhando os arquivos wav...", "wav", "velPtImg.php", "Arq"},
    {StageKind::Media, "Espelhando os arquivos mp3...", "mp3", "velPtImg.php", "Arq"},
    {StageKind::Media, "Espelhando os arquivos ogg...", "ogg", "velPtImg.php", "Arq"},
};

const DownloadStage kDownloadStages[] = {
    {StageKind::Text, "Baixando os scripts...", "velLsScp.php", "velGtScp.php", "Scp", "scp"},
    {StageKind::Text, "Baixando os objetos...", "velLsObj.php", "velGtObj.php", "Obj", "obj"},
    {StageKind::Definitions, "Baixando as definições...", nullptr, "velGtDef.php", nullptr,
     nullptr},
    {StageKind::Media, "Baixando os arquivos...", "velLsArq.php", nullptr, nullptr, nullptr},
};

}  // namespace

std::span<const UploadStage> uploadStages() {
    return kUploadStages;
}

std::span<const DownloadStage> downloadStages() {
    return kDownloadStages;
}

std::span<const char* const> mediaExtensions() {
    return kMediaExtensions;
}

QStringList stageFiles(const UploadStage& stage, const QString& advDir, const QString& advName) {
    if (stage.kind == StageKind::Definitions) {
        return {QFileInfo(definitionsPath(advDir, advName)).fileName()};
    }
    return ListFiles(advDir + QStringLiteral("*.") + QLatin1String(stage.extension));
}

QString itemName(const UploadStage& stage, const QString& file) {
    if (stage.kind == StageKind::Media) {
        return file;
    }
    // For "porta.v2.obj" the first dot is at 5, which leaves "porta". Without a dot indexOf()
    // gives -1, and left(-1) returns the whole name.
    return file.left(file.indexOf(QLatin1Char('.')));
}
