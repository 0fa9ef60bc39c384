#pragma once

#include <QString>

#include "core/Ports.h"

class FlushBatch;
class HttpClient;
struct SharedState;

// The service adventure selection, the upload and the download.
class Mirror {
  public:
    Mirror(const Ports& ports, SharedState& state, HttpClient& http)
        : ports_(ports), state_(state), http_(http) {}

    // The picked catalogue line becomes the service side; its lists are counted.
    void selectServerAdventure();
    void upload();
    void download();
    void uploadMediaFile(const QString& name);
    // The media file `name` as the service lists it, written to `path`.
    bool downloadMediaFile(const QString& name, const QString& path, FlushBatch& written);

  private:
    Ports ports_;
    SharedState& state_;
    HttpClient& http_;
};
