#include "session/ReceiveText.h"

#include <QFileInfo>

#include "core/Files.h"
#include "core/TextLines.h"
#include "net/HttpClient.h"
#include "session/SessionState.h"
#include "transfer/RecordFiles.h"
#include "transfer/TransferReply.h"

void ReceiveText::begin(HttpClient&) {
    events_.fileStarted({file_, kind_, 0, false, {}});
}

void ReceiveText::carry(HttpClient& http) {
    body_ = http.get(address_);
}

bool ReceiveText::end() {
    state_.Memo1 = cutAtNul(body_);
    const TransferReply reply = splitTransferReply(state_.Memo1);
    FileEvent finished{file_, kind_, 0, false, {}};
    if (reply.status == "Ok") {
        events_.stepGauge();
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
