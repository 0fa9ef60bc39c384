/*
 * Downloads one media file to disk and reports how it went. carry() fills a FileSink and commits
 * it, and end() turns the result into the event, the record note and the gauge step. bytes_ is the
 * mark of success between them: it is set only after a commit, and while it is empty failure_
 * gives the reason. end() returns true either way.
 */
#include "session/ReceiveMedia.h"

#include <QFileInfo>

#include "core/DiskNames.h"
#include "core/Failure.h"
#include "net/HttpClient.h"
#include "net/HttpFailures.h"
#include "transfer/FileFailure.h"
#include "transfer/FileSink.h"
#include "transfer/MediaLimits.h"
#include "transfer/RecordFiles.h"

void ReceiveMedia::begin(HttpClient& http) {
    useMediaTimeouts(http);
    events_.processPendingEvents();
    events_.fileStarted({name_, ItemKind::Media, 0, false, {}});
}

void ReceiveMedia::carry(HttpClient& http) {
    try {
        withRetries([&] {
            // Made inside the retried step, so each try writes through a new sink. A failed open
            // or commit returns instead of throwing, so it does not reach withRetries as a failed
            // request.
            FileSink file(path_, written_, &stop_);
            if (!file.open()) {
                failure_ = file.errorString();
                return;
            }
            http.getInto(address_, file, kMaxMediaBytes,
                         [this](qint64 received) { carried(received); });
            if (!file.commit()) {
                failure_ = file.errorString();
                return;
            }
            bytes_ = diskFileSize(path_);
            if (record_) {
                // Stamp and hash describe the finished file, so they can only be taken after the
                // commit.
                stamp_ = stampOf(path_);
                hash_ = fileHash(path_);
            }
        });
    } catch (const HttpFailure& failure) {
        bytes_.reset();
        failure_ =
            failure.kind() == HttpFailure::Kind::Status
                ? refusalText(failure.status())
                : QStringLiteral("não foi possível baixar de %1: %2")
                      .arg(FileFailure(failure, name_, address_, FileFailure::Way::Fetch).where(),
                           failure.reason().isEmpty() ? failure.text() : failure.reason());
    } catch (const Failure& failure) {
        bytes_.reset();
        failure_ = failure.text();
    }
}

void ReceiveMedia::retrying(const RetryNote& note) {
    events_.fileRetrying({name_, ItemKind::Media, 0, false, {}}, note);
}

void ReceiveMedia::progressed(qint64 bytesSoFar) {
    events_.fileProgress({name_, ItemKind::Media, 0, false, {}}, bytesSoFar);
}

bool ReceiveMedia::end() {
    // An empty file written whole has bytes_ holding 0 and is accepted; only a missing value means
    // failure.
    const FileEvent finished{name_,
                             ItemKind::Media,
                             bytes_.value_or(0),
                             bytes_.has_value(),
                             {},
                             true,
                             bytes_ ? QString() : failure_};
    finished_ << finished;
    events_.fileFinished(finished);
    if (bytes_ && record_ && hash_) {
        record_->note(QFileInfo(path_).fileName(), stamp_, *hash_);
    }
    if (bytes_) {
        events_.stepGauge();
    }
    return true;
}
