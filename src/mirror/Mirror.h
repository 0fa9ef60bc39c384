#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "core/Ports.h"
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
    // `observer` may be null: nothing beyond the ports is reported.
    Mirror(const Ports& ports, SharedState& state, HttpClient& http,
           TransferObserver* observer = nullptr);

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
    bool downloadMediaFile(const QString& name, const QString& path, FlushBatch& written);
    bool sendText(HttpClient& http, const UploadStage& stage, const QString& file);
    void sendMedia(HttpClient& http, const QString& file);
    QByteArray getTextItem(HttpClient& http, const DownloadStage& stage, const QString& name);
    void getMedia(HttpClient& http, const QString& name, ByteSink& sink);
    bool saveTransfer(const QByteArray& body, const QString& file, const QString& path,
                      FlushBatch& written);

    Ports ports_;
    SharedState& state_;
    HttpClient& http_;
    TransferObserver& observer_;
};
