#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "service/ByteSink.h"
#include "service/MultipartBody.h"

// The one HTTP client of the program (the window's `Http`). Synchronous, on the calling
// thread. Addresses are text; they go on the wire as Windows-1252 bytes, backslashes made
// slashes, cut at the first "#", never percent-encoded. Every failure (no connection,
// time-out, a status outside 2xx, a redirect, a body cut short) throws Failure; for an error
// status its text is the status line as received. No failure text holds the address.
class HttpClient {
  public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The plain text GET: the reply body's bytes (callers make text of them with replyText).
    QByteArray get(const QString& address);
    // The multipart POST: closes a connection left open first, sends HTTP/1.0.
    QByteArray post(const QString& address, const MultipartBody& body);
    // The GET into a memory buffer: the body goes to `sink` as it arrives.
    void getInto(const QString& address, ByteSink& sink);

    // The request's user name and password: always empty; kept as a step of the download.
    void clearCredentials();
    // Time-outs in milliseconds; 0 means none (the state at start).
    void setReadTimeout(int ms);
    void setConnectTimeout(int ms);
    int readTimeout() const;
    int connectTimeout() const;

    // Cookies stored from replies this run, as "name=value" for tests and diagnostics.
    int cookieCount() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
