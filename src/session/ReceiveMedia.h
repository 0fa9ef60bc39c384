#pragma once

#include <QString>
#include <optional>

#include "session/FrontEnd.h"
#include "transfer/FileRunner.h"

class FlushBatch;

// Downloads a picture or a sound straight into its file. Stepped only for a file fetched and
// written whole; any failure just leaves it out.
class ReceiveMedia : public FileStep {
  public:
    ReceiveMedia(FrontEndEvents& events, QList<FileEvent>& finished, QString name, QString path,
                 QString address, FlushBatch& written)
        : events_(events),
          finished_(finished),
          name_(std::move(name)),
          path_(std::move(path)),
          address_(std::move(address)),
          written_(written) {}

    void begin(HttpClient& http) override;
    void carry(HttpClient& http) override;
    bool end() override;
    void progressed(qint64 bytesSoFar) override;

  private:
    FrontEndEvents& events_;
    QList<FileEvent>& finished_;
    QString name_;
    QString path_;
    QString address_;
    FlushBatch& written_;
    std::optional<qint64> bytes_;
};
