#pragma once

#include <QByteArray>
#include <QString>

#include "session/FrontEnd.h"
#include "transfer/FileRunner.h"
#include "transfer/PushRecord.h"

class FlushBatch;
struct SessionState;

// Downloads a script, an object or the definitions file; its content is written when the
// reply's status line is exactly "Ok", else the file is left as it was. A file written is
// noted in the push record, when one is kept. A failed request is treated as SendText treats
// it.
class ReceiveText : public FileStep {
  public:
    ReceiveText(FrontEndEvents& events, SessionState& state, QList<FileEvent>& finished,
                ItemKind kind, QString file, QString path, QString address, FlushBatch& written,
                PushRecord* record)
        : events_(events),
          state_(state),
          finished_(finished),
          kind_(kind),
          file_(std::move(file)),
          path_(std::move(path)),
          address_(std::move(address)),
          written_(written),
          record_(record) {}

    void begin(HttpClient& http) override;
    void carry(HttpClient& http) override;
    bool end() override;
    void retrying(const RetryNote& note) override;

  private:
    FrontEndEvents& events_;
    SessionState& state_;
    QList<FileEvent>& finished_;
    ItemKind kind_;
    QString file_;
    QString path_;
    QString address_;
    FlushBatch& written_;
    PushRecord* record_;
    QByteArray body_;
    QString refusal_;  // the error status it was refused with, when the rules let it go on
};
