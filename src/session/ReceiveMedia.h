#pragma once

#include <QString>
#include <optional>

#include "session/FrontEnd.h"
#include "transfer/FileRunner.h"
#include "transfer/PushRecord.h"

class FlushBatch;
class StopRequest;

// Downloads a picture or a sound straight into its file. Stepped only for a file fetched and
// written whole; any failure (after the rules' retries) just leaves it out, its reason told in
// the file's event. A stop asked while the body arrives ends the
// download there (TransferStopped), its partial file removed. A file written is noted in the
// push record, when one is kept.
class ReceiveMedia : public FileStep {
  public:
    ReceiveMedia(FrontEndEvents& events, QList<FileEvent>& finished, QString name, QString path,
                 QString address, FlushBatch& written, const StopRequest& stop, PushRecord* record)
        : events_(events),
          finished_(finished),
          name_(std::move(name)),
          path_(std::move(path)),
          address_(std::move(address)),
          written_(written),
          stop_(stop),
          record_(record) {}

    void begin(HttpClient& http) override;
    void carry(HttpClient& http) override;
    bool end() override;
    void progressed(qint64 bytesSoFar) override;
    void retrying(const RetryNote& note) override;

  private:
    FrontEndEvents& events_;
    QList<FileEvent>& finished_;
    QString name_;
    QString path_;
    QString address_;
    FlushBatch& written_;
    const StopRequest& stop_;
    PushRecord* record_;
    std::optional<qint64> bytes_;
    FileStamp stamp_;
    std::optional<QByteArray> hash_;
    QString failure_;  // why it was not written
};
