/*
 * Downloads one text reply into memory and writes its content only once the status is known.
 * carry() leaves either body_ or refusal_, and end() chooses its path by whether refusal_ is
 * empty.
 */
#include "session/ReceiveText.h"

#include <QFileInfo>

#include "core/Files.h"
#include "core/TextLines.h"
#include "net/HttpClient.h"
#include "net/HttpFailures.h"
#include "session/SessionState.h"
#include "transfer/FileFailure.h"
#include "transfer/RecordFiles.h"
#include "transfer/TransferReply.h"

void ReceiveText::begin(HttpClient&) {
    events_.fileStarted({file_, kind_, 0, false, {}});
}

void ReceiveText::carry(HttpClient& http) {
    try {
        withRetries([&] { body_ = http.get(address_); });
    } catch (const HttpFailure& failure) {
        refusal_ = refusalOf(failure, failures());
        // An empty refusal means the failure may not be passed over, so it is thrown on with the
        // file and address; otherwise end() reports it.
        if (refusal_.isEmpty()) {
            throw FileFailure(failure, file_, address_, FileFailure::Way::Fetch);
        }
    }
}

void ReceiveText::retrying(const RetryNote& note) {
    events_.fileRetrying({file_, kind_, 0, false, {}}, note);
}

bool ReceiveText::end() {
    if (!refusal_.isEmpty()) {
        const FileEvent refused{file_, kind_, 0, false, {}, true, refusal_};
        finished_ << refused;
        events_.fileFinished(refused);
        return true;
    }
    state_.Memo1 = cutAtNul(body_);
    const TransferReply reply = splitTransferReply(state_.Memo1);
    FileEvent finished{file_, kind_, 0, false, {}};
    if (reply.status == "Ok") {
        events_.stepGauge();
        // Written before the record is noted, since the stamp is read from the file on disk. Any
        // other status leaves the event at 0 bytes, not accepted.
        writeFileAtomically(path_, reply.content, &written_);
        if (record_) {
            record_->note(QFileInfo(path_).fileName(), stampOf(path_), contentHash(reply.content));
        }
        finished.bytes = reply.content.size();
        finished.accepted = true;
    }
    finished_ << finished;
    events_.fileFinished(finished);
    return true;
}
