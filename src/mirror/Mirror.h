#pragma once

#include <QString>

class FormPort;
class HttpClient;
struct SharedState;

// The service adventure selection, the upload and the download.
class Mirror {
  public:
    Mirror(FormPort& form, SharedState& state, HttpClient& http)
        : form_(form), state_(state), http_(http) {}

    void AdvsDblClick();
    void btEspClick();
    void btDowClick();
    void UploadMediaFile(const QString& name);
    bool DownloadMediaFile(const QString& name);

  private:
    FormPort& form_;
    SharedState& state_;
    HttpClient& http_;
};
