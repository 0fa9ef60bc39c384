#include "session/ReceiveMedia.h"

#include <QFileInfo>

#include "core/DiskNames.h"
#include "core/Failure.h"
#include "net/HttpClient.h"
#include "transfer/FileSink.h"
#include "transfer/MediaLimits.h"
#include "transfer/RecordFiles.h"

void ReceiveMedia::begin(HttpClient& http) {
    useMediaTimeouts(http);
    events_.processPendingEvents();
    events_.fileStarted({name_, ItemKind::Media, 0, false, {}});
}

void ReceiveMedia::carry(HttpClient& http) {
    FileSink file(path_, written_, &stop_);
    try {
        if (file.open()) {
            http.getInto(address_, file, kMaxMediaBytes,
                         [this](qint64 received) { carried(received); });
            if (file.commit()) {
                bytes_ = diskFileSize(path_);
                if (record_) {
                    stamp_ = stampOf(path_);
                    hash_ = fileHash(path_);
                }
            }
        }
    } catch (const Failure&) {
        bytes_.reset();
    }
}

void ReceiveMedia::progressed(qint64 bytesSoFar) {
    events_.fileProgress({name_, ItemKind::Media, 0, false, {}}, bytesSoFar);
}

bool ReceiveMedia::end() {
    const FileEvent finished{name_, ItemKind::Media, bytes_.value_or(0), bytes_.has_value(), {}};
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
