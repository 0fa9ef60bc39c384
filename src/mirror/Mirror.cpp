#include "mirror/Mirror.h"

#include <algorithm>

#include "adventure/CaseMatch.h"
#include "adventure/DefinitionsFile.h"
#include "adventure/LocalAdventure.h"
#include "core/AtomicFile.h"
#include "core/Failure.h"
#include "core/Files.h"
#include "core/FlushBatch.h"
#include "core/SharedState.h"
#include "core/TextLines.h"
#include "mirror/FileSink.h"
#include "mirror/ServerCounts.h"
#include "service/FetchChecked.h"
#include "service/HttpClient.h"
#include "service/MultipartBody.h"
#include "service/ServiceAddress.h"

namespace {

const QString kOk = QStringLiteral("Ok");
constexpr int kMediaTimeoutMs = 5000;

// The status line of a transfer reply is what stands before its first CR LF; the file's
// content is everything after it.
struct TransferReply {
    QByteArray status;
    QByteArray content;
};

TransferReply splitTransferReply(const QByteArray& body) {
    const QByteArray text = cutAtNul(body);
    const qsizetype crlf = text.indexOf("\r\n");
    if (crlf < 0) {
        return {text, {}};
    }
    return {text.left(crlf), text.mid(crlf + 2)};
}

struct TextStage {
    const char* status;
    const char* extension;  // also the listing pattern's
    const char* script;
    const char* nameKey;
};

const TextStage kUploadTextStages[] = {
    {"Espelhando os scripts...", "scp", "velPtScp.php", "Scp"},
    {"Espelhando os objetos...", "obj", "velPtObj.php", "Obj"},
};

const TextStage kDownloadTextStages[] = {
    {"Baixando os scripts...", "scp", "velLsScp.php", "Scp"},
    {"Baixando os objetos...", "obj", "velLsObj.php", "Obj"},
};

const char* const kDownloadItemScripts[] = {"velGtScp.php", "velGtObj.php"};

const char* const kMediaExtensions[] = {"jpg", "png", "gif", "wav", "mp3", "ogg"};

// A transfer needs both sides chosen; the service side is checked first.
bool bothSidesChosen(const Ports& ports) {
    if (nothingSelected(ports.server.serverPrefix())) {
        ports.indicators.setStatus(
            QStringLiteral("Não selecionou um adventure no servidor Trevanda!!!"));
        return false;
    }
    if (nothingSelected(ports.local.localAdventure())) {
        ports.indicators.setStatus(
            QStringLiteral("Não selecionou um adventure na pasta Velmora!!!"));
        return false;
    }
    return true;
}

void startTransfer(Indicators& indicators, int gaugeMaximum) {
    indicators.setLamp(Lamp::Lime);
    indicators.setGaugeRange(0, gaugeMaximum);
    indicators.setGaugeProgress(0);
    indicators.setGaugeVisible(true);
}

}  // namespace

// ServiceRoot + script + "?Login=...&Senha=...&Pfx=..." with the values read now, then the
// item key when given.
static QString adventureAddress(const Ports& ports, const char* script,
                                const char* itemKey = nullptr, const QString& item = {}) {
    QString address = scriptAddress(QString::fromLatin1(script),
                                    {{"Login", ports.account.accountField(AccountField::Login)},
                                     {"Senha", ports.login.passwordEntered()},
                                     {"Pfx", ports.server.serverPrefix()}});
    if (itemKey) {
        address += QLatin1Char('&') + QLatin1String(itemKey) + QLatin1Char('=') + item;
    }
    return address;
}

void Mirror::selectServerAdventure() {
    const std::optional<QString> line = ports_.adventures.selectedAdventure();
    if (!line) {
        throw Failure(QStringLiteral("Índice de lista fora dos limites (-1)"));
    }
    const AdventureLine adventure = splitAdventureLine(*line);
    ports_.server.setServerAdventureName(adventure.name);
    ports_.server.setServerPrefix(adventure.prefix);
    ports_.navigation.showView(View::Transfer);
    state_.ServerTotal = 0;

    const struct {
        const char* script;
        FileKind kind;
    } lists[] = {{"velLsScp.php", FileKind::Scripts}, {"velLsObj.php", FileKind::Objects}};
    for (const auto& list : lists) {
        state_.lsFiles = splitLines(replyText(http_.get(adventureAddress(ports_, list.script))));
        const int items = listedItems(state_.lsFiles);
        ports_.server.setServerCount(list.kind, items);
        state_.ServerTotal += items;
    }

    state_.lsFiles = splitLines(
        FetchChecked(http_, ports_.indicators, adventureAddress(ports_, "velLsArq.php")));
    const MediaCounts media = countMedia(state_.lsFiles);
    ports_.server.setServerCount(FileKind::Pictures, media.pictures);
    ports_.server.setServerCount(FileKind::Sounds, media.sounds);
    state_.ServerTotal += media.pictures + media.sounds;
    ports_.indicators.setStatus(QStringLiteral("Adventure Velmora e espelho Trevanda!"));
}

// A refused text file ends its stage only; true when the service accepted it.
static bool uploadText(Indicators& indicators, SharedState& state, HttpClient& http,
                       const QString& address, const QString& path) {
    state.Memo1 = withCrLfBreaks(readWholeFile(path));
    QString reply;
    {
        MultipartBody body;
        body.addText("texto", state.Memo1);
        reply = trimControl(replyText(http.post(address, body)));
    }
    if (reply != kOk) {
        indicators.showStatusNow(reply);
        return false;
    }
    indicators.stepGauge();
    return true;
}

void Mirror::upload() {
    Indicators& indicators = ports_.indicators;
    if (!bothSidesChosen(ports_)) {
        return;
    }
    startTransfer(indicators, state_.LocalTotal + 1);

    for (const TextStage& stage : kUploadTextStages) {
        state_.lsFiles = ListFiles(state_.AdvDir + QStringLiteral("*.") + stage.extension);
        indicators.showStatusNow(QString::fromUtf8(stage.status));
        const QStringList files = state_.lsFiles;
        for (const QString& file : files) {
            const QString name = file.left(file.indexOf(QLatin1Char('.')));
            if (!uploadText(indicators, state_, http_,
                            adventureAddress(ports_, stage.script, stage.nameKey, name),
                            state_.AdvDir + file)) {
                indicators.setGaugeVisible(false);
                break;
            }
            indicators.processPendingEvents();
        }
    }

    indicators.showStatusNow(QStringLiteral("Espelhando as definições..."));
    uploadText(indicators, state_, http_, adventureAddress(ports_, "velPtDef.php"),
               definitionsPath(state_.AdvDir, state_.AdvName));
    indicators.processPendingEvents();

    for (const char* extension : kMediaExtensions) {
        indicators.showStatusNow(
            QStringLiteral("Espelhando os arquivos %1...").arg(QLatin1String(extension)));
        state_.lsFiles = ListFiles(state_.AdvDir + QStringLiteral("*.") + extension);
        const QStringList files = state_.lsFiles;
        for (const QString& file : files) {
            uploadMediaFile(file);
            indicators.stepGauge();
        }
    }

    indicators.showStatusNow(QStringLiteral("Upload completo."));
    indicators.setGaugeVisible(false);
    indicators.setLamp(Lamp::Maroon);
}

void Mirror::uploadMediaFile(const QString& name) {
    Indicators& indicators = ports_.indicators;
    indicators.setLamp(Lamp::Red);
    indicators.showStatusNow(QStringLiteral("Fazendo upload, aguarde..."));
    QByteArray reply;
    {
        MultipartBody body;
        body.addFile("Img", state_.AdvDir + name, "image/jpg");
        reply = http_.post(adventureAddress(ports_, "velPtImg.php", "Arq", name), body);
    }
    indicators.setLamp(Lamp::Maroon);
    indicators.setStatus(replyText(reply));
}

// Writes a transfer reply's content when its status line is exactly "Ok".
static bool saveTransfer(Indicators& indicators, SharedState& state, const QByteArray& body,
                         const QString& path, FlushBatch& written) {
    state.Memo1 = cutAtNul(body);
    const TransferReply reply = splitTransferReply(state.Memo1);
    if (reply.status != "Ok") {
        return false;
    }
    indicators.stepGauge();
    writeFileAtomically(path, reply.content, &written);
    return true;
}

void Mirror::download() {
    Indicators& indicators = ports_.indicators;
    if (!bothSidesChosen(ports_)) {
        return;
    }
    // The range never drops below one step, so the gauge can't be empty or inverted.
    startTransfer(indicators, std::max(state_.ServerTotal + 1, 1));
    // A run killed while writing left its temporary file there, and nobody else removes it.
    removeStalePartials(state_.AdvDir);
    // What this download writes reaches the disk before it says it is complete, and also when
    // a failure ends it halfway.
    FlushBatch written;
    // A file replaces the one whose name matches ignoring case, as on Windows.
    CaseMatch local(state_.AdvDir);

    for (std::size_t s = 0; s < std::size(kDownloadTextStages); ++s) {
        const TextStage& stage = kDownloadTextStages[s];
        indicators.showStatusNow(QString::fromUtf8(stage.status));
        state_.lsFiles = splitLines(replyText(http_.get(adventureAddress(ports_, stage.script))));
        const QStringList names = state_.lsFiles.mid(1);
        for (const QString& name : names) {
            const QString file = name + QLatin1Char('.') + QLatin1String(stage.extension);
            if (!isPlainFileName(file)) {
                continue;
            }
            const QByteArray body =
                http_.get(adventureAddress(ports_, kDownloadItemScripts[s], stage.nameKey, name));
            saveTransfer(indicators, state_, body, state_.AdvDir + local.claim(file), written);
        }
    }

    indicators.showStatusNow(QStringLiteral("Baixando as definições..."));
    saveTransfer(indicators, state_, http_.get(adventureAddress(ports_, "velGtDef.php")),
                 definitionsPath(state_.AdvDir, state_.AdvName), written);

    indicators.showStatusNow(QStringLiteral("Baixando os arquivos..."));
    state_.lsFiles =
        splitLines(FetchChecked(http_, indicators, adventureAddress(ports_, "velLsArq.php")));
    const QStringList files = state_.lsFiles.mid(1);
    for (const QString& name : files) {
        if (isPlainFileName(name) && hasMediaExtension(name) &&
            downloadMediaFile(name, state_.AdvDir + local.claim(name), written)) {
            indicators.stepGauge();
        }
    }
    written.flush();

    indicators.showStatusNow(QStringLiteral("Download completo."));
    indicators.setGaugeVisible(false);
    indicators.setLamp(Lamp::Maroon);
}

bool Mirror::downloadMediaFile(const QString& name, const QString& path, FlushBatch& written) {
    if (!isPlainFileName(name)) {
        return false;
    }
    http_.clearCredentials();
    http_.setReadTimeout(kMediaTimeoutMs);
    http_.setConnectTimeout(kMediaTimeoutMs);
    ports_.indicators.processPendingEvents();
    FileSink file(path, written);
    try {
        if (!file.open()) {
            return false;
        }
        http_.getInto(ServiceRoot() + ports_.server.serverPrefix() + QLatin1Char('-') + name, file);
        return file.commit();
    } catch (const Failure&) {
        return false;
    }
}
