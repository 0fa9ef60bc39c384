/*
 * Uploads one text file and judges the service's answer. begin() loads the text with CRLF breaks,
 * carry() posts it, and end() accepts only "Ok". A refusal by error status, an answer other than
 * "Ok" and a success each take their own way through end(), and only the success is recorded.
 */
#include "session/SendText.h"

#include <algorithm>

#include "core/Files.h"
#include "core/TextLines.h"
#include "net/HttpClient.h"
#include "net/HttpFailures.h"
#include "net/MultipartBody.h"
#include "session/SessionState.h"
#include "transfer/FileFailure.h"
#include "transfer/RecordFiles.h"

void SendText::begin(HttpClient&) {
    events_.fileStarted({file_, kind_, 0, false, {}});
    // Taken before the read: a change made while reading shows as a newer time.
    stamp_ = stampOf(state_.AdvDir + file_);
    state_.Memo1 = withCrLfBreaks(readWholeFile(state_.AdvDir + file_));
    // text_ keeps this step's own copy, because Memo1 is session state that other transfers
    // overwrite.
    text_ = state_.Memo1;
}

void SendText::carry(HttpClient& http) {
    MultipartBody body;
    body.addText("texto", text_);
    const qint64 size = text_.size();
    try {
        withRetries([&] {
            reply_ = trimControl(replyText(http.post(
                address_, body, [this, size](qint64 sent) { carried(std::min(sent, size)); })));
        });
    } catch (const HttpFailure& failure) {
        refusal_ = refusalOf(failure, failures());
        if (refusal_.isEmpty()) {
            throw FileFailure(failure, file_, address_, FileFailure::Way::Send);
        }
    }
}

void SendText::progressed(qint64 bytesSoFar) {
    events_.fileProgress({file_, kind_, 0, false, {}}, bytesSoFar);
}

void SendText::retrying(const RetryNote& note) {
    events_.fileRetrying({file_, kind_, 0, false, {}}, note);
}

bool SendText::end() {
    if (!refusal_.isEmpty()) {
        const FileEvent refused{file_, kind_, 0, false, {}, true, refusal_};
        finished_ << refused;
        events_.fileFinished(refused);
        return true;
    }
    // The match is exact: "ok" or "Ok, saved" counts as not accepted, and the answer is shown to
    // the user.
    const bool accepted = reply_ == QLatin1String("Ok");
    const FileEvent finished{file_, kind_, text_.size(), accepted, reply_};
    finished_ << finished;
    events_.fileFinished(finished);
    if (accepted && record_) {
        // The hash is of the text as sent, with CRLF breaks, so it can differ from a hash of the
        // raw bytes on disk. The stamp is the one begin() took.
        record_->note(file_, stamp_, contentHash(text_));
    }
    if (accepted) {
        events_.stepGauge();
    } else {
        events_.showStatusNow(reply_);
        // A definitions file turned down still returns true; for any other kind the gauge is
        // hidden and the result is false.
        if (kind_ != ItemKind::Definitions) {
            events_.setGaugeVisible(false);
            return false;
        }
    }
    events_.processPendingEvents();
    return true;
}
