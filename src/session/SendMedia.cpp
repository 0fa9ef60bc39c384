#include "session/SendMedia.h"

#include <algorithm>

#include "core/DiskNames.h"
#include "core/TextLines.h"
#include "net/HttpClient.h"
#include "net/MultipartBody.h"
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
    MultipartBody body;
    body.addFile("Img", path_, "image/jpg");
    size_ = diskFileSize(path_);
    const qint64 size = size_;
    reply_ =
        http.post(address_, body, [this, size](qint64 sent) { carried(std::min(sent, size)); });
}

void SendMedia::progressed(qint64 bytesSoFar) {
    events_.fileProgress({file_, ItemKind::Media, 0, false, {}}, bytesSoFar);
}

bool SendMedia::end() {
    events_.setLamp(Lamp::Maroon);
    events_.setStatus(replyText(reply_));
    const FileEvent finished{file_, ItemKind::Media, size_, true, replyText(reply_), false};
    finished_ << finished;
    events_.fileFinished(finished);
    if (record_ && hash_) {
        record_->note(file_, stamp_, *hash_, finished.reply);
    }
    events_.stepGauge();
    return true;
}
