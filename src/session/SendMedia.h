#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "session/FrontEnd.h"
#include "transfer/FileRunner.h"
#include "transfer/PushRecord.h"

// Uploads a picture or a sound. The service's answer is a text for the user, never examined;
// the file is noted in the push record once sent, when one is kept. A failed request is
// treated as SendText treats it.
class SendMedia : public FileStep {
  public:
    SendMedia(FrontEndEvents& events, QList<FileEvent>& finished, QString file, QString path,
              QString address, PushRecord* record)
        : events_(events),
          finished_(finished),
          file_(std::move(file)),
          path_(std::move(path)),
          address_(std::move(address)),
          record_(record) {}

    void begin(HttpClient& http) override;
    void carry(HttpClient& http) override;
    bool end() override;
    void progressed(qint64 bytesSoFar) override;
    void retrying(const RetryNote& note) override;

  private:
    FrontEndEvents& events_;
    QList<FileEvent>& finished_;
    QString file_;
    QString path_;
    QString address_;
    PushRecord* record_;
    FileStamp stamp_;
    std::optional<QByteArray> hash_;
    qint64 size_ = 0;
    QByteArray reply_;
    QString refusal_;  // the error status it was refused with, when the rules let it go on
};
