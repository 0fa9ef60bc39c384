#pragma once

#include <QByteArray>
#include <QString>

#include "session/FrontEnd.h"
#include "transfer/FileRunner.h"
#include "transfer/PushRecord.h"

struct SessionState;

// Uploads a script, an object or the definitions file. The service accepts it when it
// answers "Ok"; a refused script or object ends its stage, the definitions go on either way.
// A failed request ends the transfer (FileFailure), unless the rules make an error status the
// file's answer: then the stage goes on.
// An accepted file is noted in the push record, when one is kept.
class SendText : public FileStep {
  public:
    SendText(FrontEndEvents& events, SessionState& state, QList<FileEvent>& finished, ItemKind kind,
             QString file, QString address, PushRecord* record)
        : events_(events),
          state_(state),
          finished_(finished),
          kind_(kind),
          file_(std::move(file)),
          address_(std::move(address)),
          record_(record) {}

    void begin(HttpClient& http) override;
    void carry(HttpClient& http) override;
    bool end() override;
    void progressed(qint64 bytesSoFar) override;
    void retrying(const RetryNote& note) override;

  private:
    FrontEndEvents& events_;
    SessionState& state_;
    QList<FileEvent>& finished_;
    ItemKind kind_;
    QString file_;
    QString address_;
    PushRecord* record_;
    FileStamp stamp_;
    QByteArray text_;
    QString reply_;
    QString refusal_;  // the error status it was refused with, when the rules let it go on
};
