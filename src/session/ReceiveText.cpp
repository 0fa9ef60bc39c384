#include "session/ReceiveText.h"

#include "core/Files.h"
#include "core/TextLines.h"
#include "net/HttpClient.h"
#include "session/SessionState.h"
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
        finished.bytes = reply.content.size();
        finished.accepted = true;
    }
    finished_ << finished;
    events_.fileFinished(finished);
    return true;
}
