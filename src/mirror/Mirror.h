#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "core/Ports.h"
#include "mirror/FileRunner.h"
#include "mirror/TransferObserver.h"
#include "mirror/TransferStages.h"

class ByteSink;
class FlushBatch;
class HttpClient;
struct SharedState;

// The service adventure selection, the upload and the download. Each file of a transfer is
// one step on a given connection; the stages run in order around those steps.
class Mirror {
  public:
    // `observer` may be null: nothing beyond the ports is reported. `runner` may be null: the
    // files go one after another on `http`.
    Mirror(const Ports& ports, SharedState& state, HttpClient& http,
           TransferObserver* observer = nullptr, FileRunner* runner = nullptr);

    // The picked catalogue line becomes the service side; its lists are counted.
    void selectServerAdventure();

    // Which files of the folder an upload sends; empty: all.
    using FileChoice = std::function<bool(const QString& file)>;
    void upload(const FileChoice& wanted = {});
    void download();

    // The names a download stage would fetch, as the service lists them now (plain names
    // only; media only with a media extension). The definitions stage names nothing.
    QStringList serverNames(const DownloadStage& stage);
    // A text item's content as the service holds it; nothing when the service doesn't answer
    // "Ok" for it.
    std::optional<QByteArray> fetchText(const DownloadStage& stage, const QString& name);
    // A media file's bytes into `sink` as they arrive.
    void fetchMedia(const QString& name, ByteSink& sink);

  private:
    FileRunner& runner() { return runner_ ? *runner_ : oneAtATime_; }
    FileStep sendText(const UploadStage& stage, const QString& file);
    FileStep sendMedia(const QString& file);
    FileStep receiveText(const QString& file, const QString& path, const QString& address,
                         FlushBatch& written);
    FileStep downloadMediaFile(const QString& name, const QString& path, FlushBatch& written);
    bool saveTransfer(const QByteArray& body, const QString& file, const QString& path,
                      FlushBatch& written);
    QString itemAddress(const DownloadStage& stage, const QString& name) const;
    QString mediaAddress(const QString& name) const;

    Ports ports_;
    SharedState& state_;
    HttpClient& http_;
    TransferObserver& observer_;
    OneAtATime oneAtATime_;
    FileRunner* runner_;
};
