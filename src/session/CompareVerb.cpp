// The compare verb: the folder beside the service adventure's lists, file by file.
#include "core/Failure.h"
#include "core/Files.h"
#include "core/TextLines.h"
#include "net/HttpClient.h"
#include "session/Session.h"
#include "transfer/ComparingSink.h"
#include "transfer/MediaLimits.h"
#include "transfer/TransferReply.h"
#include "transfer/WireNames.h"

// Whether the service's copy differs: texts as the upload sends them (every line break made
// CR LF), media byte for byte as they arrive. Nothing when the copy could not be read.
std::optional<bool> Session::differs(const FileEntry& entry) {
    if (entry.kind == ItemKind::Media) {
        ComparingSink sink(state_.AdvDir + entry.localFile);
        if (!sink.open()) {
            return std::nullopt;
        }
        try {
            useMediaTimeouts(http_);
            http_.getInto(mediaAddress(entry.name), sink, kMaxMediaBytes);
        } catch (const Failure&) {
            return std::nullopt;
        }
        return !sink.matches();
    }
    const DownloadStage& stage = downloadStages()[entry.kind == ItemKind::Script ? 0 : 1];
    const TransferReply reply = splitTransferReply(
        http_.get(adventureAddress(stage.itemScript, stage.nameKey, entry.name)));
    if (reply.status != "Ok") {
        return std::nullopt;
    }
    return withCrLfBreaks(readWholeFile(state_.AdvDir + entry.localFile)) !=
           withCrLfBreaks(reply.content);
}

Comparison Session::compare(bool content) {
    Comparison result;
    const SideLists server{state_.scriptList.mid(1), state_.objectList.mid(1),
                           state_.mediaList.mid(1)};
    result.entries = compareSides(localSide(state_.AdvDir), server);
    for (const FileEntry& entry : result.entries) {
        if (entry.localFile.isEmpty()) {
            continue;
        }
        for (const QString& reason : wireNameProblems(entry.name)) {
            result.warnings << NameWarning{entry.localFile, reason};
        }
    }
    if (content) {
        // Texts first: the media requests leave the media time-outs behind them.
        for (ItemKind kind : {ItemKind::Script, ItemKind::Object, ItemKind::Media}) {
            for (FileEntry& entry : result.entries) {
                if (entry.kind == kind && entry.where == Presence::Both) {
                    entry.differs = differs(entry);
                }
            }
        }
    }
    result.message = status_;
    return result;
}
