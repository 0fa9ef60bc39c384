#include "mirror/Mirror.h"

#include <QFileInfo>
#include <algorithm>
#include <array>

#include "adventure/CaseMatch.h"
#include "adventure/DefinitionsFile.h"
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
// Bounds the disk an endless media reply can fill; well past any picture or sound.
constexpr qint64 kMaxMediaBytes = qint64(2) << 30;

// Media files come without credentials and with the media time-outs, which then stay.
void useMediaTimeouts(HttpClient& http) {
    http.clearCredentials();
    http.setReadTimeout(kMediaTimeoutMs);
    http.setConnectTimeout(kMediaTimeoutMs);
}

TransferObserver& nobody() {
    static TransferObserver none;
    return none;
}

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

Mirror::Mirror(const Ports& ports, SharedState& state, HttpClient& http, TransferObserver* observer)
    : ports_(ports), state_(state), http_(http), observer_(observer ? *observer : nobody()) {}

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

    struct Listing {
        const char* script;
        FileKind kind;
        ServerList list;
    };
    const std::array<Listing, 2> lists{{{"velLsScp.php", FileKind::Scripts, ServerList::Scripts},
                                        {"velLsObj.php", FileKind::Objects, ServerList::Objects}}};
    for (const auto& list : lists) {
        state_.lsFiles = splitLines(replyText(http_.get(adventureAddress(ports_, list.script))));
        const int items = listedItems(state_.lsFiles);
        ports_.server.setServerCount(list.kind, items);
        state_.ServerTotal += items;
        observer_.listed(list.list, state_.lsFiles);
    }

    state_.lsFiles = splitLines(
        FetchChecked(http_, ports_.indicators, adventureAddress(ports_, "velLsArq.php")));
    const MediaCounts media = countMedia(state_.lsFiles);
    ports_.server.setServerCount(FileKind::Pictures, media.pictures);
    ports_.server.setServerCount(FileKind::Sounds, media.sounds);
    state_.ServerTotal += media.pictures + media.sounds;
    observer_.listed(ServerList::Media, state_.lsFiles);
    ports_.indicators.setStatus(QStringLiteral("Adventure Velmora e espelho Trevanda!"));
}

void Mirror::upload(const FileChoice& wanted) {
    Indicators& indicators = ports_.indicators;
    if (!bothSidesChosen(ports_)) {
        return;
    }
    startTransfer(indicators, state_.LocalTotal + 1);

    for (const UploadStage& stage : uploadStages()) {
        QStringList files = stageFiles(stage, state_.AdvDir, state_.AdvName);
        if (stage.kind != StageKind::Definitions) {
            state_.lsFiles = files;
        }
        if (wanted) {
            files.removeIf([&](const QString& file) { return !wanted(file); });
            if (files.isEmpty()) {
                continue;
            }
        }
        indicators.showStatusNow(QString::fromUtf8(stage.status));
        for (const QString& file : files) {
            if (stage.kind == StageKind::Media) {
                sendMedia(http_, file);
                indicators.stepGauge();
                continue;
            }
            // A refused script or object ends its stage only; the definitions go on.
            if (!sendText(http_, stage, file) && stage.kind == StageKind::Text) {
                indicators.setGaugeVisible(false);
                break;
            }
            indicators.processPendingEvents();
        }
    }

    indicators.showStatusNow(QStringLiteral("Upload completo."));
    indicators.setGaugeVisible(false);
    indicators.setLamp(Lamp::Maroon);
}

// True when the service accepted the text.
bool Mirror::sendText(HttpClient& http, const UploadStage& stage, const QString& file) {
    observer_.fileStarted(file);
    const QString address =
        stage.nameKey ? adventureAddress(ports_, stage.script, stage.nameKey, itemName(stage, file))
                      : adventureAddress(ports_, stage.script);
    state_.Memo1 = withCrLfBreaks(readWholeFile(state_.AdvDir + file));
    QString reply;
    {
        MultipartBody body;
        body.addText("texto", state_.Memo1);
        reply = trimControl(replyText(http.post(address, body)));
    }
    const bool accepted = reply == kOk;
    observer_.fileFinished(file, state_.Memo1.size(), accepted, reply);
    if (!accepted) {
        ports_.indicators.showStatusNow(reply);
        return false;
    }
    ports_.indicators.stepGauge();
    return true;
}

void Mirror::sendMedia(HttpClient& http, const QString& file) {
    Indicators& indicators = ports_.indicators;
    observer_.fileStarted(file);
    indicators.setLamp(Lamp::Red);
    indicators.showStatusNow(QStringLiteral("Fazendo upload, aguarde..."));
    QByteArray reply;
    qint64 size = 0;
    {
        MultipartBody body;
        body.addFile("Img", state_.AdvDir + file, "image/jpg");
        size = QFileInfo(state_.AdvDir + file).size();
        reply = http.post(adventureAddress(ports_, "velPtImg.php", "Arq", file), body);
    }
    indicators.setLamp(Lamp::Maroon);
    indicators.setStatus(replyText(reply));
    // The service's answer to a media file is a text for the user, never examined.
    observer_.fileFinished(file, size, true, replyText(reply));
}

// Writes a transfer reply's content when its status line is exactly "Ok".
bool Mirror::saveTransfer(const QByteArray& body, const QString& file, const QString& path,
                          FlushBatch& written) {
    state_.Memo1 = cutAtNul(body);
    const TransferReply reply = splitTransferReply(state_.Memo1);
    if (reply.status != "Ok") {
        observer_.fileFinished(file, 0, false, {});
        return false;
    }
    ports_.indicators.stepGauge();
    writeFileAtomically(path, reply.content, &written);
    observer_.fileFinished(file, reply.content.size(), true, {});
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

    for (const DownloadStage& stage : downloadStages()) {
        indicators.showStatusNow(QString::fromUtf8(stage.status));
        switch (stage.kind) {
            case StageKind::Text:
                for (const QString& name : serverNames(stage)) {
                    const QString file = name + QLatin1Char('.') + QLatin1String(stage.extension);
                    observer_.fileStarted(file);
                    saveTransfer(getTextItem(http_, stage, name), file,
                                 state_.AdvDir + local.claim(file), written);
                }
                break;
            case StageKind::Definitions: {
                const QString path = definitionsPath(state_.AdvDir, state_.AdvName);
                const QString file = QFileInfo(path).fileName();
                observer_.fileStarted(file);
                saveTransfer(http_.get(adventureAddress(ports_, stage.itemScript)), file, path,
                             written);
                break;
            }
            case StageKind::Media:
                for (const QString& name : serverNames(stage)) {
                    if (downloadMediaFile(name, state_.AdvDir + local.claim(name), written)) {
                        indicators.stepGauge();
                    }
                }
                break;
        }
    }
    written.flush();

    indicators.showStatusNow(QStringLiteral("Download completo."));
    indicators.setGaugeVisible(false);
    indicators.setLamp(Lamp::Maroon);
}

QStringList Mirror::serverNames(const DownloadStage& stage) {
    switch (stage.kind) {
        case StageKind::Text:
            state_.lsFiles =
                splitLines(replyText(http_.get(adventureAddress(ports_, stage.listScript))));
            break;
        case StageKind::Media:
            state_.lsFiles = splitLines(
                FetchChecked(http_, ports_.indicators, adventureAddress(ports_, stage.listScript)));
            break;
        case StageKind::Definitions:
            return {};
    }
    QStringList names = state_.lsFiles.mid(1);
    // A text item's name is judged as the file it becomes, so an empty name (a hidden ".scp")
    // is skipped too.
    names.removeIf([&](const QString& name) {
        if (stage.kind == StageKind::Media) {
            return !isPlainFileName(name) || !hasMediaExtension(name);
        }
        return !isPlainFileName(name + QLatin1Char('.') + QLatin1String(stage.extension));
    });
    return names;
}

QByteArray Mirror::getTextItem(HttpClient& http, const DownloadStage& stage, const QString& name) {
    return http.get(adventureAddress(ports_, stage.itemScript, stage.nameKey, name));
}

std::optional<QByteArray> Mirror::fetchText(const DownloadStage& stage, const QString& name) {
    const QByteArray body = stage.kind == StageKind::Definitions
                                ? http_.get(adventureAddress(ports_, stage.itemScript))
                                : getTextItem(http_, stage, name);
    const TransferReply reply = splitTransferReply(body);
    if (reply.status != "Ok") {
        return std::nullopt;
    }
    return reply.content;
}

void Mirror::fetchMedia(const QString& name, ByteSink& sink) {
    useMediaTimeouts(http_);
    getMedia(http_, name, sink);
}

void Mirror::getMedia(HttpClient& http, const QString& name, ByteSink& sink) {
    http.getInto(ServiceRoot() + ports_.server.serverPrefix() + QLatin1Char('-') + name, sink,
                 kMaxMediaBytes);
}

bool Mirror::downloadMediaFile(const QString& name, const QString& path, FlushBatch& written) {
    if (!isPlainFileName(name)) {
        return false;
    }
    useMediaTimeouts(http_);
    ports_.indicators.processPendingEvents();
    observer_.fileStarted(name);
    FileSink file(path, written);
    try {
        if (!file.open()) {
            observer_.fileFinished(name, 0, false, {});
            return false;
        }
        getMedia(http_, name, file);
        const bool committed = file.commit();
        observer_.fileFinished(name, committed ? QFileInfo(path).size() : 0, committed, {});
        return committed;
    } catch (const Failure&) {
        observer_.fileFinished(name, 0, false, {});
        return false;
    }
}
