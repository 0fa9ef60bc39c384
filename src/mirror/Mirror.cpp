#include "mirror/Mirror.h"

#include <algorithm>

#include "adventure/DefinitionsFile.h"
#include "adventure/LocalAdventure.h"
#include "core/AtomicFile.h"
#include "core/Failure.h"
#include "core/Files.h"
#include "core/FormPort.h"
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
bool bothSidesChosen(FormPort& form) {
    if (nothingSelected(form.text(Ctl::lbPfx))) {
        form.showMessage(QStringLiteral("Não selecionou um adventure no servidor Trevanda!!!"));
        return false;
    }
    if (nothingSelected(form.text(Ctl::lbNog))) {
        form.showMessage(QStringLiteral("Não selecionou um adventure na pasta Velmora!!!"));
        return false;
    }
    return true;
}

void startTransfer(FormPort& form, int gaugeMaximum) {
    form.setLamp(Lamp::Lime);
    form.setGaugeRange(0, gaugeMaximum);
    form.setGaugeProgress(0);
    form.setGaugeVisible(true);
}

}  // namespace

// ServiceRoot + script + "?Login=...&Senha=...&Pfx=..." with the labels read now, then the
// item key when given.
static QString adventureAddress(const FormPort& form, const char* script,
                                const char* itemKey = nullptr, const QString& item = {}) {
    QString address = scriptAddress(QString::fromLatin1(script), {{"Login", form.text(Ctl::lbLog)},
                                                                  {"Senha", form.text(Ctl::XSen)},
                                                                  {"Pfx", form.text(Ctl::lbPfx)}});
    if (itemKey) {
        address += QLatin1Char('&') + QLatin1String(itemKey) + QLatin1Char('=') + item;
    }
    return address;
}

void Mirror::AdvsDblClick() {
    const std::optional<QString> line = form_.selectedAdventure();
    if (!line) {
        throw Failure(QStringLiteral("Índice de lista fora dos limites (-1)"));
    }
    const AdventureLine adventure = splitAdventureLine(*line);
    form_.setText(Ctl::lbNma, adventure.name);
    form_.setText(Ctl::lbPfx, adventure.prefix);
    form_.showPage(Page::UpdDwn);
    state_.ServerTotal = 0;

    const struct {
        const char* script;
        Ctl count;
    } lists[] = {{"velLsScp.php", Ctl::lbTtmScp}, {"velLsObj.php", Ctl::lbTtmObj}};
    for (const auto& list : lists) {
        state_.lsFiles = splitLines(replyText(http_.get(adventureAddress(form_, list.script))));
        const int items = listedItems(state_.lsFiles);
        form_.setText(list.count, QString::number(items));
        state_.ServerTotal += items;
    }

    state_.lsFiles =
        splitLines(FetchChecked(http_, form_, adventureAddress(form_, "velLsArq.php")));
    const MediaCounts media = countMedia(state_.lsFiles);
    form_.setText(Ctl::lbTtmImg, QString::number(media.pictures));
    form_.setText(Ctl::lbTtmSom, QString::number(media.sounds));
    state_.ServerTotal += media.pictures + media.sounds;
    form_.showMessage(QStringLiteral("Adventure Velmora e espelho Trevanda!"));
}

// A refused text file ends its stage only; true when the service accepted it.
static bool uploadText(FormPort& form, SharedState& state, HttpClient& http, const QString& address,
                       const QString& path) {
    state.Memo1 = withCrLfBreaks(readWholeFile(path));
    QString reply;
    {
        MultipartBody body;
        body.addText("texto", state.Memo1);
        reply = trimControl(replyText(http.post(address, body)));
    }
    if (reply != kOk) {
        form.showMessage(reply, true);
        return false;
    }
    form.StepGauge();
    return true;
}

void Mirror::btEspClick() {
    if (!bothSidesChosen(form_)) {
        return;
    }
    startTransfer(form_, state_.LocalTotal + 1);

    for (const TextStage& stage : kUploadTextStages) {
        state_.lsFiles = ListFiles(state_.AdvDir + QStringLiteral("*.") + stage.extension);
        form_.showMessage(QString::fromUtf8(stage.status), true);
        const QStringList files = state_.lsFiles;
        for (const QString& file : files) {
            const QString name = file.left(file.indexOf(QLatin1Char('.')));
            if (!uploadText(form_, state_, http_,
                            adventureAddress(form_, stage.script, stage.nameKey, name),
                            state_.AdvDir + file)) {
                form_.setGaugeVisible(false);
                break;
            }
            form_.processEvents();
        }
    }

    form_.showMessage(QStringLiteral("Espelhando as definições..."), true);
    uploadText(form_, state_, http_, adventureAddress(form_, "velPtDef.php"),
               definitionsPath(state_.AdvDir, state_.AdvName));
    form_.processEvents();

    for (const char* extension : kMediaExtensions) {
        form_.showMessage(
            QStringLiteral("Espelhando os arquivos %1...").arg(QLatin1String(extension)), true);
        state_.lsFiles = ListFiles(state_.AdvDir + QStringLiteral("*.") + extension);
        const QStringList files = state_.lsFiles;
        for (const QString& file : files) {
            UploadMediaFile(file);
            form_.StepGauge();
        }
    }

    form_.showMessage(QStringLiteral("Upload completo."), true);
    form_.setGaugeVisible(false);
    form_.setLamp(Lamp::Maroon);
}

void Mirror::UploadMediaFile(const QString& name) {
    form_.setLamp(Lamp::Red);
    form_.showMessage(QStringLiteral("Fazendo upload, aguarde..."), true);
    QByteArray reply;
    {
        MultipartBody body;
        body.addFile("Img", state_.AdvDir + name, "image/jpg");
        reply = http_.post(adventureAddress(form_, "velPtImg.php", "Arq", name), body);
    }
    form_.setLamp(Lamp::Maroon);
    form_.showMessage(replyText(reply));
}

// Writes a transfer reply's content when its status line is exactly "Ok".
static bool saveTransfer(FormPort& form, SharedState& state, const QByteArray& body,
                         const QString& path) {
    state.Memo1 = cutAtNul(body);
    const TransferReply reply = splitTransferReply(state.Memo1);
    if (reply.status != "Ok") {
        return false;
    }
    form.StepGauge();
    writeFileAtomically(path, reply.content, false);
    return true;
}

void Mirror::btDowClick() {
    if (!bothSidesChosen(form_)) {
        return;
    }
    // The range never drops below one step, so the gauge can't be empty or inverted.
    startTransfer(form_, std::max(state_.ServerTotal + 1, 1));
    // Files are moved into place unflushed; one flush when the download ends, however it ends.
    const struct FlushAtEnd {
        QString folder;
        ~FlushAtEnd() { syncFileSystemOf(folder); }
    } flush{state_.AdvDir};

    for (std::size_t s = 0; s < std::size(kDownloadTextStages); ++s) {
        const TextStage& stage = kDownloadTextStages[s];
        form_.showMessage(QString::fromUtf8(stage.status), true);
        state_.lsFiles = splitLines(replyText(http_.get(adventureAddress(form_, stage.script))));
        const QStringList names = state_.lsFiles.mid(1);
        for (const QString& name : names) {
            if (!isPlainFileName(name)) {
                continue;
            }
            const QByteArray body =
                http_.get(adventureAddress(form_, kDownloadItemScripts[s], stage.nameKey, name));
            saveTransfer(form_, state_, body,
                         state_.AdvDir + name + QLatin1Char('.') + QLatin1String(stage.extension));
        }
    }

    form_.showMessage(QStringLiteral("Baixando as definições..."), true);
    saveTransfer(form_, state_, http_.get(adventureAddress(form_, "velGtDef.php")),
                 definitionsPath(state_.AdvDir, state_.AdvName));

    form_.showMessage(QStringLiteral("Baixando os arquivos..."), true);
    state_.lsFiles =
        splitLines(FetchChecked(http_, form_, adventureAddress(form_, "velLsArq.php")));
    const QStringList files = state_.lsFiles.mid(1);
    for (const QString& name : files) {
        if (isPlainFileName(name) && hasMediaExtension(name) && DownloadMediaFile(name)) {
            form_.StepGauge();
        }
    }

    form_.showMessage(QStringLiteral("Download completo."), true);
    form_.setGaugeVisible(false);
    form_.setLamp(Lamp::Maroon);
}

bool Mirror::DownloadMediaFile(const QString& name) {
    if (!isPlainFileName(name)) {
        return false;
    }
    http_.clearCredentials();
    http_.setReadTimeout(kMediaTimeoutMs);
    http_.setConnectTimeout(kMediaTimeoutMs);
    form_.processEvents();
    FileSink file(state_.AdvDir + name);
    try {
        if (!file.open()) {
            return false;
        }
        http_.getInto(ServiceRoot() + form_.text(Ctl::lbPfx) + QLatin1Char('-') + name, file,
                      kMaxMediaBytes);
        return file.commit();
    } catch (const Failure&) {
        return false;
    }
}
