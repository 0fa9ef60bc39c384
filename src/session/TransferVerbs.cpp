// The service side's verbs: selecting a service adventure, the upload and the download.
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <array>

#include "core/AtomicFile.h"
#include "core/DiskNames.h"
#include "core/Failure.h"
#include "core/FlushBatch.h"
#include "core/TextLines.h"
#include "local/CaseMatch.h"
#include "local/DefinitionsFile.h"
#include "net/FetchChecked.h"
#include "net/HttpClient.h"
#include "session/FetchAhead.h"
#include "session/ReceiveMedia.h"
#include "session/ReceiveText.h"
#include "session/SendMedia.h"
#include "session/SendText.h"
#include "session/Session.h"
#include "transfer/ServerCounts.h"
#include "transfer/WireNames.h"

namespace {

// The bytes a text file goes as (withCrLfBreaks), read in pieces; its disk size when it
// can't be read.
qint64 sentTextSize(const QString& path) {
    QFile file;
    if (!openForReading(file, path)) {
        return std::max<qint64>(diskFileSize(path), 0);
    }
    QByteArray piece(1 << 16, Qt::Uninitialized);
    CrLfSize size;
    for (;;) {
        const qint64 read = file.read(piece.data(), piece.size());
        if (read < 0) {
            return std::max<qint64>(diskFileSize(path), 0);
        }
        if (read == 0 || !size.add(piece.constData(), read)) {
            return size.size();
        }
    }
}

void startTransfer(Indicators& indicators, int gaugeMaximum) {
    indicators.setLamp(Lamp::Lime);
    indicators.setGaugeRange(0, gaugeMaximum);
    indicators.setGaugeProgress(0);
    indicators.setGaugeVisible(true);
}

ItemKind textKind(const char* extension) {
    return qstrcmp(extension, "scp") == 0 ? ItemKind::Script : ItemKind::Object;
}

ItemKind kindOf(const UploadStage& stage) {
    switch (stage.kind) {
        case StageKind::Text:
            return textKind(stage.extension);
        case StageKind::Definitions:
            return ItemKind::Definitions;
        case StageKind::Media:
            break;
    }
    return ItemKind::Media;
}

// A name Windows-1252 can't hold would reach the service with "?" for each such character,
// and two such names would become one file there: such a file is never sent. The definitions
// file goes without its name.
bool sendableName(const UploadStage& stage, const QString& file) {
    return stage.kind == StageKind::Definitions || holdsInWin1252(file);
}

}  // namespace

Selection Session::selectServerAdventure() {
    const std::optional<QString> line = inputs_.pickedAdventure();
    if (!line) {
        throw Failure(QStringLiteral("Índice de lista fora dos limites (-1)"));
    }
    return selectLine(*line);
}

Selection Session::selectServerAdventure(qsizetype row) {
    if (row < 0 || row >= state_.catalogue.size()) {
        throw Failure(QStringLiteral("Índice de lista fora dos limites (%1)").arg(row));
    }
    return selectLine(state_.catalogue.at(row));
}

Selection Session::selectServerAdventure(const QString& prefix) {
    for (qsizetype row = 0; row < state_.catalogue.size(); ++row) {
        if (splitAdventureLine(state_.catalogue.at(row)).prefix == prefix) {
            return selectServerAdventure(row);
        }
    }
    Selection none;
    none.outcome = Outcome::NotAsked;
    none.message = status_;
    return none;
}

// The lists' first lines are never examined: each list counts whatever it holds.
Selection Session::selectLine(const QString& line) {
    // What went ahead serves this selection only.
    const std::unique_ptr<FetchAhead> ahead = std::move(ahead_);
    const auto fetch = [this, &ahead](const QString& address) {
        if (ahead) {
            if (std::optional<QByteArray> body = ahead->take(address)) {
                return *body;
            }
        }
        return http_.get(address);
    };
    const AdventureLine adventure = splitAdventureLine(line);
    state_.serverName = adventure.name;
    state_.serverPrefix = adventure.prefix;
    events_.stateChanged(StatePart::Server);
    events_.showView(View::Transfer);
    state_.ServerTotal = 0;

    struct Listing {
        const char* script;
        FileKind kind;
        ServerList list;
        QStringList SessionState::*kept;
    };
    const std::array<Listing, 2> lists{
        {{"velLsScp.php", FileKind::Scripts, ServerList::Scripts, &SessionState::scriptList},
         {"velLsObj.php", FileKind::Objects, ServerList::Objects, &SessionState::objectList}}};
    for (const auto& list : lists) {
        state_.lsFiles = splitLines(replyText(fetch(adventureAddress(list.script))));
        const int items = listedItems(state_.lsFiles);
        state_.serverCounts[list.kind] = items;
        state_.*list.kept = state_.lsFiles;
        events_.stateChanged(StatePart::Server);
        state_.ServerTotal += items;
        events_.listed(list.list, state_.lsFiles);
    }

    const QString mediaList = adventureAddress("velLsArq.php");
    const QString files = FetchChecked(http_, events_, mediaList, [&] { return fetch(mediaList); });
    state_.lsFiles = splitLines(files);
    const MediaCounts media = countMedia(state_.lsFiles);
    state_.serverCounts[FileKind::Pictures] = media.pictures;
    state_.serverCounts[FileKind::Sounds] = media.sounds;
    state_.mediaList = state_.lsFiles;
    events_.stateChanged(StatePart::Server);
    state_.ServerTotal += media.pictures + media.sounds;
    events_.listed(ServerList::Media, state_.lsFiles);
    setStatus(QStringLiteral("Adventure Velmora e espelho Trevanda!"));

    Selection selection;
    // The window counts a list that could not be fetched as empty; a caller that compares
    // needs to know.
    selection.outcome = isFetchFailure(files) ? Outcome::Unreachable : Outcome::Done;
    selection.message = isFetchFailure(files) ? files : status_;
    selection.scripts = state_.scriptList;
    selection.objects = state_.objectList;
    selection.media = state_.mediaList;
    return selection;
}

// A transfer needs both sides chosen; the service side is checked first.
bool Session::bothSidesChosen() {
    if (nothingChosen(state_.serverPrefix)) {
        setStatus(QStringLiteral("Não selecionou um adventure no servidor Trevanda!!!"));
        return false;
    }
    if (nothingChosen(state_.localName)) {
        setStatus(QStringLiteral("Não selecionou um adventure na pasta Velmora!!!"));
        return false;
    }
    return true;
}

Transfer Session::upload(const FileChoice& wanted) {
    Transfer result;
    if (!bothSidesChosen()) {
        static_cast<Result&>(result) = done(Outcome::NotAsked);
        return result;
    }
    startTransfer(events_, state_.LocalTotal + 1);
    // Saved when it goes out of scope, also when a failure ends the upload.
    const std::unique_ptr<PushRecord> record = openRecord();
    // Every file the folder holds now, whatever goes: the record forgets the others.
    QSet<QString> present;

    try {
        for (const UploadStage& stage : uploadStages()) {
            QStringList files = stageFiles(stage, state_.AdvDir, state_.AdvName);
            for (const QString& file : files) {
                present.insert(file);
            }
            if (stage.kind != StageKind::Definitions) {
                state_.lsFiles = files;
            }
            if (wanted) {
                files.removeIf([&](const QString& file) { return !wanted(file); });
            }
            files.removeIf([&](const QString& file) {
                if (sendableName(stage, file)) {
                    return false;
                }
                const FileEvent refused{file, kindOf(stage), 0, false, kUnsendableName};
                result.files << refused;
                events_.fileFinished(refused);
                events_.stepGauge();
                return true;
            });
            if (files.isEmpty() && wanted) {
                continue;
            }
            showStatusNow(QString::fromUtf8(stage.status));
            events_.stageStarted(QString::fromUtf8(stage.status));
            runner().run(files.size(), [&](qsizetype i) -> std::unique_ptr<FileStep> {
                const QString& file = files.at(i);
                if (stage.kind == StageKind::Media) {
                    return std::make_unique<SendMedia>(
                        events_, result.files, file, state_.AdvDir + file,
                        adventureAddress(stage.script, "Arq", file), record.get());
                }
                return std::make_unique<SendText>(
                    events_, state_, result.files, kindOf(stage), file,
                    stage.nameKey
                        ? adventureAddress(stage.script, stage.nameKey, itemName(stage, file))
                        : adventureAddress(stage.script),
                    record.get());
            });
        }
    } catch (const Failure& failure) {
        // The status line said the upload was under way: it now says why it ended.
        showStatusNow(failure.text());
        throw;
    }
    if (record) {
        record->keepOnly(present);
    }

    showStatusNow(QStringLiteral("Upload completo."));
    events_.setGaugeVisible(false);
    events_.setLamp(Lamp::Maroon);
    static_cast<Result&>(result) = done();
    return result;
}

QList<PlannedFile> Session::uploadPlan(const FileChoice& wanted) const {
    QList<PlannedFile> plan;
    for (const UploadStage& stage : uploadStages()) {
        for (const QString& file : stageFiles(stage, state_.AdvDir, state_.AdvName)) {
            if ((!wanted || wanted(file)) && sendableName(stage, file)) {
                const QString path = state_.AdvDir + file;
                plan << PlannedFile{kindOf(stage), file,
                                    stage.kind == StageKind::Media
                                        ? std::max<qint64>(diskFileSize(path), 0)
                                        : sentTextSize(path),
                                    false};
            }
        }
    }
    return plan;
}

Transfer Session::download() {
    Transfer result;
    if (!bothSidesChosen()) {
        static_cast<Result&>(result) = done(Outcome::NotAsked);
        return result;
    }
    // The range never drops below one step, so the gauge can't be empty or inverted.
    startTransfer(events_, std::max(state_.ServerTotal + 1, 1));
    // A run killed while writing left its temporary file there, and nobody else removes it.
    removeStalePartials(state_.AdvDir);
    // What this download writes reaches the disk before it says it is complete, and also when
    // a failure ends it halfway.
    FlushBatch written;
    // A file replaces the one whose name matches ignoring case, as on Windows.
    CaseMatch local(state_.AdvDir);
    // Saved when it goes out of scope, also when a failure ends the download.
    const std::unique_ptr<PushRecord> record = openRecord();

    for (const DownloadStage& stage : downloadStages()) {
        showStatusNow(QString::fromUtf8(stage.status));
        events_.stageStarted(QString::fromUtf8(stage.status));
        switch (stage.kind) {
            case StageKind::Text: {
                const QStringList names = serverNames(stage);
                runner().run(names.size(), [&](qsizetype i) -> std::unique_ptr<FileStep> {
                    const QString file =
                        names.at(i) + QLatin1Char('.') + QLatin1String(stage.extension);
                    return std::make_unique<ReceiveText>(
                        events_, state_, result.files, textKind(stage.extension), file,
                        state_.AdvDir + local.claim(file),
                        adventureAddress(stage.itemScript, stage.nameKey, names.at(i)), written,
                        record.get());
                });
                break;
            }
            case StageKind::Definitions: {
                const QString path = definitionsPath(state_.AdvDir, state_.AdvName);
                runner().run(1, [&](qsizetype) -> std::unique_ptr<FileStep> {
                    return std::make_unique<ReceiveText>(
                        events_, state_, result.files, ItemKind::Definitions,
                        QFileInfo(path).fileName(), path, adventureAddress(stage.itemScript),
                        written, record.get());
                });
                break;
            }
            case StageKind::Media: {
                const QStringList names = serverNames(stage);
                runner().run(names.size(), [&](qsizetype i) -> std::unique_ptr<FileStep> {
                    return std::make_unique<ReceiveMedia>(events_, result.files, names.at(i),
                                                          state_.AdvDir + local.claim(names.at(i)),
                                                          mediaAddress(names.at(i)), written, stop_,
                                                          record.get());
                });
                break;
            }
        }
    }
    written.flush();

    showStatusNow(QStringLiteral("Download completo."));
    events_.setGaugeVisible(false);
    events_.setLamp(Lamp::Maroon);
    static_cast<Result&>(result) = done();
    return result;
}

// The names a download stage fetches, as the service lists them now (plain names only; media
// only with a media extension). The definitions stage names nothing.
QStringList Session::serverNames(const DownloadStage& stage) {
    switch (stage.kind) {
        case StageKind::Text:
            state_.lsFiles = splitLines(replyText(http_.get(adventureAddress(stage.listScript))));
            break;
        case StageKind::Media:
            state_.lsFiles =
                splitLines(FetchChecked(http_, events_, adventureAddress(stage.listScript)));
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

// A file is marked as replaced when the download would write over it: the folder's own file
// of that name, letter case ignored, as the download claims it.
QList<PlannedFile> Session::downloadPlan() {
    QList<PlannedFile> plan;
    CaseMatch local(state_.AdvDir);
    const auto add = [&](ItemKind kind, const QString& file) {
        const QString path = state_.AdvDir + local.claim(file);
        plan << PlannedFile{kind, file, -1, isPlainFile(path)};
    };
    for (const DownloadStage& stage : downloadStages()) {
        switch (stage.kind) {
            case StageKind::Text:
                for (const QString& name : serverNames(stage)) {
                    add(textKind(stage.extension),
                        name + QLatin1Char('.') + QLatin1String(stage.extension));
                }
                break;
            case StageKind::Definitions: {
                // The definitions file is written where the folder has it, whatever its case.
                const QString path = definitionsPath(state_.AdvDir, state_.AdvName);
                plan << PlannedFile{ItemKind::Definitions, QFileInfo(path).fileName(), -1,
                                    isPlainFile(path)};
                break;
            }
            case StageKind::Media:
                for (const QString& name : serverNames(stage)) {
                    add(ItemKind::Media, name);
                }
                break;
        }
    }
    return plan;
}
