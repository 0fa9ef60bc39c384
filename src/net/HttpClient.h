#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

#include "net/ByteSink.h"
#include "net/HttpLimits.h"
#include "net/MultipartBody.h"

class HttpConnection;
class StopRequest;

// The one HTTP client of the program (the window's `Http`). Synchronous, on the calling
// thread. Addresses are text; they go on the wire as Windows-1252 bytes, backslashes made
// slashes, cut at the first "#", never percent-encoded. Every failure (no connection,
// time-out, a status outside 2xx, a redirect, a body cut short, a reply over its size limit)
// throws HttpFailure (a Failure that says what failed); for an error status its text is the
// status line as received. No failure text holds the address.
class HttpClient {
  public:
    // Whether a GET may go once more when the kept-open connection it went on proves dead
    // after sending, before any reply byte. Requests that change nothing may; one that creates
    // something must not, since the service may have done it before the connection died.
    enum class Resend { IfConnectionDied, Never };

    // How far a body has gone out (a POST's) or come in (a GET's into a sink): its bytes so
    // far, after each piece, on the thread that runs the request.
    using Progress = std::function<void(qint64 bytesSoFar)>;
    // Told of each request as it goes: the method and the target (path and query) as the
    // wire carries them. Called on the thread that runs the request.
    using RequestLog = std::function<void(const char* method, const QByteArray& target)>;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The plain text GET: the reply body's bytes (callers make text of them with replyText).
    QByteArray get(const QString& address, Resend resend = Resend::IfConnectionDied);
    // The multipart POST: closes a connection left open first, sends HTTP/1.0.
    QByteArray post(const QString& address, const MultipartBody& body,
                    const Progress& progress = {});
    // The GET into a memory buffer: the body goes to `sink` as it arrives. A body over
    // `maxBytes` fails; one that says so in its head fails before anything reaches the sink.
    void getInto(const QString& address, ByteSink& sink, qint64 maxBytes,
                 const Progress& progress = {});

    // Why this client's last request failed, as the user reads it: the system's reason when
    // the connection failed ("conexão recusada"), else the failure's text. Empty when it went
    // through.
    QString lastFailure() const { return lastFailure_; }

    // Time-outs in milliseconds; 0 means none set (the state at start), and then the
    // limits' own connect and idle bounds apply.
    void setReadTimeout(int ms);
    void setConnectTimeout(int ms);
    int readTimeout() const;
    int connectTimeout() const;

    void setLimits(const HttpLimits& limits);
    HttpLimits limits() const;

    // Shared by the session: every client that adopts it logs to the same place. Set it
    // before requests go on other threads.
    void setRequestLog(RequestLog log);
    // Shared by the session like the log: once `stop` (outliving the clients; null: none) is
    // asked, requests under way end as HttpPace says, throwing TransferStopped.
    void setStop(const StopRequest* stop);

    // Opens a connection to `address`'s host now, so that the next request finds it open and
    // pays no handshake then. A failure is left for that request to meet.
    void connectAhead(const QString& address);

    // Cookies stored from replies this run.
    int cookieCount() const;

    // Joins `other`'s session: one more connection with the same cookies, limits and
    // time-outs, shared from then on whichever client receives or sets them.
    void adoptSession(const HttpClient& other);

  private:
    struct Session;
    struct Request;
    void exchange(const QString& address, const Request& request);

    std::shared_ptr<Session> session_;
    std::unique_ptr<HttpConnection> connection_;
    QString lastFailure_;
};
