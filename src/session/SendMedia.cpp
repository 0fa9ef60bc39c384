/*
 * Uploads one media file and passes the service's answer on as text. begin() lights the lamp,
 * carry() posts the file and keeps the answer or a refusal, and end() puts the lamp back and
 * reports. Only a file that was not refused reaches the record and the gauge.
 */
#include "session/SendMedia.h"

#include <algorithm>

#include "core/DiskNames.h"
#include "core/TextLines.h"
#include "net/HttpClient.h"
#include "net/HttpFailures.h"
#include "net/MultipartBody.h"
#include "transfer/FileFailure.h"
#include "transfer/RecordFiles.h"

void SendMedia::begin(HttpClient&) {
    events_.fileStarted({file_, ItemKind::Media, 0, false, {}});
    events_.setLamp(Lamp::Red);
    events_.showStatusNow(QStringLiteral("Fazendo upload, aguarde..."));
}

void SendMedia::carry(HttpClient& http) {
    // Stamped and hashed before it is sent: a change made meanwhile only makes it count as
    // changed next time.
    if (record_) {
        stamp_ = stampOf(path_);
        hash_ = fileHash(path_);
    }
    // Built once, outside the retries, so each try posts the same body.
    MultipartBody body;
    body.addFile("Img", path_, "image/jpg");
    size_ = diskFileSize(path_);
    const qint64 size = size_;
    try {
        withRetries([&] {
            // The multipart body is longer than the file, so progress is capped at the file's
            // size: with a file of 1000 bytes, 1150 sent counts as 1000.
            reply_ = http.post(address_, body,
                               [this, size](qint64 sent) { carried(std::min(sent, size)); });
        });
    } catch (const HttpFailure& failure) {
        refusal_ = refusalOf(failure, failures());
        if (refusal_.isEmpty()) {
            throw FileFailure(failure, file_, address_, FileFailure::Way::Send);
        }
    }
}

void SendMedia::progressed(qint64 bytesSoFar) {
    events_.fileProgress({file_, ItemKind::Media, 0, false, {}}, bytesSoFar);
}

void SendMedia::retrying(const RetryNote& note) {
    events_.fileRetrying({file_, ItemKind::Media, 0, false, {}}, note);
}

bool SendMedia::end() {
    // Put back before the refusal is looked at, so both ways out leave the lamp the same.
    events_.setLamp(Lamp::Maroon);
    if (!refusal_.isEmpty()) {
        const FileEvent refused{file_, ItemKind::Media, 0, false, {}, true, refusal_};
        finished_ << refused;
        events_.fileFinished(refused);
        return true;
    }
    events_.setStatus(replyText(reply_));
    // Accepted whatever the answer says; the last value, `judged` false, tells the front end so.
    const FileEvent finished{file_, ItemKind::Media, size_, true, replyText(reply_), false};
    finished_ << finished;
    events_.fileFinished(finished);
    if (record_ && hash_) {
        record_->note(file_, stamp_, *hash_, finished.reply);
    }
    events_.stepGauge();
    return true;
}
