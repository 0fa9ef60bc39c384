/*
 * Mirrors an adventure between the local folder and the service: lists what the service holds,
 * uploads the folder's files and downloads the service's. selectServerAdventure stores the prefix
 * and the total that later addresses and the download gauge read. upload and download walk a table
 * of stages and hand a runner one FileStep per file: begin announces it, carry does the transfer,
 * and end reports the outcome and moves the gauge where due. The three functions share a heap-held
 * record, since they outlive the call that made them. state_.lsFiles and state_.Memo1 are
 * overwritten as the work goes on.
 */
#include "mirror/Mirror.h"

#include <QFileInfo>
#include <algorithm>
#include <array>

#include "adventure/CaseMatch.h"
#include "adventure/DefinitionsFile.h"
#include "core/AtomicFile.h"
#include "core/DiskNames.h"
#include "core/Failure.h"
#include "core/Files.h"
#include "core/FlushBatch.h"
#include "core/SharedState.h"
#include "core/TextLines.h"
#include "mirror/FileSink.h"
#include "mirror/ServerCounts.h"
#include "net/FetchChecked.h"
#include "net/HttpClient.h"
#include "net/MultipartBody.h"
#include "net/ServiceAddress.h"

namespace {

const QString kOk = QStringLiteral("Ok");
constexpr int kMediaTimeoutMs = 5000;
// Bounds the disk an endless media reply can fill; well past any picture or sound.
constexpr qint64 kMaxMediaBytes = qint64(2) << 30;

// Media files come with the media time-outs, which then stay (no credentials are ever set).
void useMediaTimeouts(HttpClient& http) {
    http.setReadTimeout(kMediaTimeoutMs);
    http.setConnectTimeout(kMediaTimeoutMs);
}

// Stands in when no observer is given, so observer_ can be a reference and calls need no null
// check.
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
    // Whatever follows a NUL is dropped before the split, so it can't reach the status or the
    // content.
    const QByteArray text = cutAtNul(body);
    const qsizetype crlf = text.indexOf("\r\n");
    if (crlf < 0) {
        // Without a CR LF the whole text is the status and the content is empty, so a bare "Ok" is
        // an accepted, empty file.
        return {text, {}};
    }
    // In "Ok", CR LF, "abc" the break is at 2: the status is "Ok" and the content, from 4 on, is
    // "abc".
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

Mirror::Mirror(const Ports& ports, SharedState& state, HttpClient& http, TransferObserver* observer,
               FileRunner* runner)
    : ports_(ports),
      state_(state),
      http_(http),
      observer_(observer ? *observer : nobody()),
      oneAtATime_(http),
      runner_(runner) {}

void Mirror::selectServerAdventure() {
    const std::optional<QString> line = ports_.adventures.selectedAdventure();
    if (!line) {
        throw Failure(QStringLiteral("Índice de lista fora dos limites (-1)"));
    }
    const AdventureLine adventure = splitAdventureLine(*line);
    ports_.server.setServerAdventureName(adventure.name);
    // adventureAddress reads the prefix back from this port, so it must be set before the listings
    // are asked for.
    ports_.server.setServerPrefix(adventure.prefix);
    ports_.navigation.showView(View::Transfer);
    // Summed over the listings and used for download's gauge range: 3 scripts, 2 objects, 4
    // pictures and 1 sound give 10, and one more step for the definitions file makes 11.
    state_.ServerTotal = 0;

    struct Listing {
        const char* script;
        FileKind kind;
        ServerList list;
    };
    const std::array<Listing, 2> lists{{{"velLsScp.php", FileKind::Scripts, ServerList::Scripts},
                                        {"velLsObj.php", FileKind::Objects, ServerList::Objects}}};
    for (const auto& list : lists) {
        // Each listing replaces the one before in lsFiles, so it is counted and told to the
        // observer before the next request.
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
        // lsFiles gets the whole stage, as it is set before the filter; the definitions leave the
        // previous stage's list there.
        if (stage.kind != StageKind::Definitions) {
            state_.lsFiles = files;
        }
        // An empty wanted sends everything. When a filter leaves a stage no files, the stage is
        // skipped without showing its status.
        if (wanted) {
            files.removeIf([&](const QString& file) { return !wanted(file); });
            if (files.isEmpty()) {
                continue;
            }
        }
        indicators.showStatusNow(QString::fromUtf8(stage.status));
        // The lambda refers to files and stage of this loop turn, so run() must be done calling it
        // before it returns.
        runner().run(files.size(), [&](qsizetype i) {
            return stage.kind == StageKind::Media ? sendMedia(files.at(i))
                                                  : sendText(stage, files.at(i));
        });
    }

    indicators.showStatusNow(QStringLiteral("Upload completo."));
    indicators.setGaugeVisible(false);
    indicators.setLamp(Lamp::Maroon);
}

// The service accepts a text when it answers "Ok". A refused script or object ends its stage
// only; the definitions go on either way.
FileStep Mirror::sendText(const UploadStage& stage, const QString& file) {
    struct Sent {
        QString address;
        QByteArray text;
        QString reply;
    };
    // Shared by the three functions, so it lasts until the last of them is gone. The address is
    // built now, and carry touches nothing but this record and the client it is handed.
    const auto sent = std::make_shared<Sent>();
    sent->address =
        stage.nameKey ? adventureAddress(ports_, stage.script, stage.nameKey, itemName(stage, file))
                      : adventureAddress(ports_, stage.script);
    return {[this, file, sent](HttpClient&) {
                observer_.fileStarted(file);
                // Memo1 is overwritten by the next file's begin, so the text is also kept in sent.
                state_.Memo1 = withCrLfBreaks(readWholeFile(state_.AdvDir + file));
                sent->text = state_.Memo1;
            },
            [sent](HttpClient& http) {
                MultipartBody body;
                body.addText("texto", sent->text);
                // The trimmed form is what end compares exactly with kOk: "ok" or "Ok." would be a
                // refusal.
                sent->reply = trimControl(replyText(http.post(sent->address, body)));
            },
            [this, &stage, file, sent] {
                Indicators& indicators = ports_.indicators;
                const bool accepted = sent->reply == kOk;
                observer_.fileFinished(file, sent->text.size(), accepted, sent->reply);
                if (accepted) {
                    indicators.stepGauge();
                } else {
                    indicators.showStatusNow(sent->reply);
                    // Returning false makes the runner stop the stage: if the third of five
                    // scripts is refused, the last two aren't sent. Refused definitions fall
                    // through and return true.
                    if (stage.kind == StageKind::Text) {
                        indicators.setGaugeVisible(false);
                        return false;
                    }
                }
                indicators.processPendingEvents();
                return true;
            }};
}

FileStep Mirror::sendMedia(const QString& file) {
    struct Sent {
        QString path;
        qint64 size = 0;
        QByteArray reply;
    };
    const auto sent = std::make_shared<Sent>();
    sent->path = state_.AdvDir + file;
    const QString address = adventureAddress(ports_, "velPtImg.php", "Arq", file);
    return {[this, file](HttpClient&) {
                Indicators& indicators = ports_.indicators;
                observer_.fileStarted(file);
                indicators.setLamp(Lamp::Red);
                indicators.showStatusNow(QStringLiteral("Fazendo upload, aguarde..."));
            },
            [address, sent](HttpClient& http) {
                MultipartBody body;
                body.addFile("Img", sent->path, "image/jpg");
                sent->size = diskFileSize(sent->path);
                sent->reply = http.post(address, body);
            },
            [this, file, sent] {
                Indicators& indicators = ports_.indicators;
                indicators.setLamp(Lamp::Maroon);
                indicators.setStatus(replyText(sent->reply));
                // The service's answer to a media file is a text for the user, never examined.
                observer_.fileFinished(file, sent->size, true, replyText(sent->reply));
                // Stepped whatever the answer was, unlike in sendText.
                indicators.stepGauge();
                return true;
            }};
}

// Writes a transfer reply's content when its status line is exactly "Ok".
bool Mirror::saveTransfer(const QByteArray& body, const QString& file, const QString& path,
                          FlushBatch& written) {
    state_.Memo1 = cutAtNul(body);
    const TransferReply reply = splitTransferReply(state_.Memo1);
    // A refused reply leaves the local file as it was and doesn't step the gauge, so the gauge can
    // end short of its maximum.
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

    // local and written serve the whole run: a name claimed in one stage stays claimed in the
    // next, and the files of the stages are flushed together.
    for (const DownloadStage& stage : downloadStages()) {
        indicators.showStatusNow(QString::fromUtf8(stage.status));
        switch (stage.kind) {
            case StageKind::Text: {
                const QStringList names = serverNames(stage);
                runner().run(names.size(), [&](qsizetype i) {
                    const QString file =
                        names.at(i) + QLatin1Char('.') + QLatin1String(stage.extension);
                    // With no such local file, the server names "Sala" and "SALA" both claim
                    // "Sala.scp", so they share one file and the one written later stays. The
                    // observer is told the service's spelling.
                    return receiveText(file, state_.AdvDir + local.claim(file),
                                       itemAddress(stage, names.at(i)), written);
                });
                break;
            }
            case StageKind::Definitions: {
                const QString path = definitionsPath(state_.AdvDir, state_.AdvName);
                runner().run(1, [&](qsizetype) {
                    // Unlike in the other stages, the observer is told the local spelling here, as
                    // taken from path.
                    return receiveText(QFileInfo(path).fileName(), path, itemAddress(stage, {}),
                                       written);
                });
                break;
            }
            case StageKind::Media: {
                const QStringList names = serverNames(stage);
                runner().run(names.size(), [&](qsizetype i) {
                    return downloadMediaFile(names.at(i), state_.AdvDir + local.claim(names.at(i)),
                                             written);
                });
                break;
            }
        }
    }
    written.flush();

    indicators.showStatusNow(QStringLiteral("Download completo."));
    indicators.setGaugeVisible(false);
    indicators.setLamp(Lamp::Maroon);
}

FileStep Mirror::receiveText(const QString& file, const QString& path, const QString& address,
                             FlushBatch& written) {
    // carry fills it and end reads it; written is held by reference and must outlive the step.
    const auto body = std::make_shared<QByteArray>();
    return {[this, file](HttpClient&) { observer_.fileStarted(file); },
            [address, body](HttpClient& http) { *body = http.get(address); },
            [this, file, path, body, &written] {
                // saveTransfer's result isn't used, so a refused text doesn't stop the stage,
                // while a refused script in an upload does.
                saveTransfer(*body, file, path, written);
                return true;
            }};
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
            // There is one definitions file and no listing to ask for.
            return {};
    }
    // The first line isn't taken as an item: lines x, a, b give a and b. An empty list stays
    // empty.
    QStringList names = state_.lsFiles.mid(1);
    // A text item's name is judged as the file it becomes, so an empty name (a hidden ".scp")
    // is skipped too.
    names.removeIf([&](const QString& name) {
        if (stage.kind == StageKind::Media) {
            // A media name carries its own extension and is used as it stands for the local file,
            // so both checks apply to it directly.
            return !isPlainFileName(name) || !hasMediaExtension(name);
        }
        return !isPlainFileName(name + QLatin1Char('.') + QLatin1String(stage.extension));
    });
    return names;
}

QString Mirror::itemAddress(const DownloadStage& stage, const QString& name) const {
    // Without a nameKey the address names no item, and name is ignored.
    return stage.nameKey ? adventureAddress(ports_, stage.itemScript, stage.nameKey, name)
                         : adventureAddress(ports_, stage.itemScript);
}

// Returns the content without saving it or touching Memo1. No value means the status wasn't "Ok";
// an accepted file without content gives an empty array.
std::optional<QByteArray> Mirror::fetchText(const DownloadStage& stage, const QString& name) {
    const TransferReply reply = splitTransferReply(http_.get(itemAddress(stage, name)));
    if (reply.status != "Ok") {
        return std::nullopt;
    }
    return reply.content;
}

void Mirror::fetchMedia(const QString& name, ByteSink& sink) {
    // Uses the address, time-outs and size limit of downloadMediaFile, but a Failure passes to the
    // caller instead of being swallowed.
    useMediaTimeouts(http_);
    http_.getInto(mediaAddress(name), sink, kMaxMediaBytes);
}

QString Mirror::mediaAddress(const QString& name) const {
    // Prefix "ab" and name "porta.jpg" end the address with "ab-porta.jpg".
    return ServiceRoot() + ports_.server.serverPrefix() + QLatin1Char('-') + name;
}

// Stepped only for a file fetched and written whole; any failure just leaves it out.
FileStep Mirror::downloadMediaFile(const QString& name, const QString& path, FlushBatch& written) {
    // The pointer is shared by carry and end; the optional inside tells a file that failed (no
    // value) from one of 0 bytes.
    const auto bytes = std::make_shared<std::optional<qint64>>();
    const QString address = mediaAddress(name);
    return {[this, name](HttpClient& http) {
                useMediaTimeouts(http);
                ports_.indicators.processPendingEvents();
                observer_.fileStarted(name);
            },
            [address, path, bytes, &written](HttpClient& http) {
                FileSink file(path, written);
                try {
                    if (file.open()) {
                        // If the fetch throws, commit() and the size are skipped, so bytes stays
                        // without a value.
                        http.getInto(address, file, kMaxMediaBytes);
                        if (file.commit()) {
                            *bytes = diskFileSize(path);
                        }
                    }
                } catch (const Failure&) {
                    // The Failure stops here, so one lost file doesn't end the stage; end finds no
                    // value and reports it as not accepted. Exceptions of another type pass
                    // through.
                    bytes->reset();
                }
            },
            [this, name, bytes] {
                observer_.fileFinished(name, bytes->value_or(0), bytes->has_value(), {});
                if (bytes->has_value()) {
                    ports_.indicators.stepGauge();
                }
                return true;
            }};
}
