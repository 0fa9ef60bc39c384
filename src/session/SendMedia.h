#pragma once

#include <QByteArray>
#include <QString>

#include "session/FrontEnd.h"
#include "transfer/FileRunner.h"

// Uploads a picture or a sound. The service's answer is a text for the user, never examined.
class SendMedia : public FileStep {
  public:
    SendMedia(FrontEndEvents& events, QList<FileEvent>& finished, QString file, QString path,
              QString address)
        : events_(events),
          finished_(finished),
          file_(std::move(file)),
          path_(std::move(path)),
          address_(std::move(address)) {}

    void begin(HttpClient& http) override;
    void carry(HttpClient& http) override;
    bool end() override;
    void progressed(qint64 bytesSoFar) override;

  private:
    FrontEndEvents& events_;
    QList<FileEvent>& finished_;
    QString file_;
    QString path_;
    QString address_;
    qint64 size_ = 0;
    QByteArray reply_;
};
