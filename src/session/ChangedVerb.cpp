// What an upload of only the changed files sends, by the push record and the service's lists.
#include <QSet>

#include "core/Failure.h"
#include "core/Files.h"
#include "core/TextLines.h"
#include "net/ServiceAddress.h"
#include "session/Session.h"
#include "transfer/RecordFiles.h"

// Works out which files of the local folder differ from what was last pushed. changedFiles goes
// through the files of each upload stage and leaves one out only when the service still lists it
// and the push record holds it. That record is opened under pushKey, made of site, login, server
// prefix and folder, so a push for another account, adventure or folder does not count. Without a
// record every file goes.
PushKey Session::pushKey() const {
    return {SiteRoot(), state_.account.value(AccountField::Login),
            state_.serverPrefix.value_or(QString()), folderKeyOf(state_.AdvDir)};
}

std::unique_ptr<PushRecord> Session::openRecord() const {
    if (recordFolder_.isEmpty() || nothingChosen(state_.serverPrefix) ||
        nothingChosen(state_.localName) || state_.AdvDir.isEmpty()) {
        return nullptr;
    }
    return std::make_unique<PushRecord>(recordFolder_, pushKey());
}

Changes Session::changedFiles(bool readEvery) {
    Changes result;
    if (!bothSidesChosen()) {
        // The cast assigns only the Result part of Changes and leaves its file list and counter
        // alone.
        static_cast<Result&>(result) = done(Outcome::NotAsked);
        return result;
    }
    // A file the service's lists lack goes whatever the record says: the service lost it.
    const SideLists server{state_.scriptList.mid(1), state_.objectList.mid(1),
                           state_.mediaList.mid(1)};
    QSet<QString> unlisted;
    for (const FileEntry& entry : compareSides(localSide(state_.AdvDir), server)) {
        if (entry.where == Presence::LocalOnly) {
            unlisted.insert(entry.localFile);
        }
    }
    const std::unique_ptr<PushRecord> record = openRecord();
    for (const UploadStage& stage : uploadStages()) {
        const bool text = stage.kind != StageKind::Media;
        for (const QString& file : stageFiles(stage, state_.AdvDir, state_.AdvName)) {
            const QString path = state_.AdvDir + file;
            // Texts as the upload sends them, media byte for byte.
            const auto hashNow = [&]() -> std::optional<QByteArray> {
                if (!text) {
                    return fileHash(path);
                }
                try {
                    return contentHash(withCrLfBreaks(readWholeFile(path)));
                } catch (const Failure&) {
                    return std::nullopt;
                }
            };
            // An unlisted file is settled before the record is consulted. Of five files, one
            // unlisted and three held, unchanged is 3 and two go.
            if (!unlisted.contains(file) && record &&
                record->holds(file, path, hashNow, readEvery)) {
                ++result.unchanged;
            } else {
                result.files << file;
            }
        }
    }
    static_cast<Result&>(result) = done();
    return result;
}
