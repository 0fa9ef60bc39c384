#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <optional>

#include "net/HttpLimits.h"
#include "net/HttpWire.h"

class HttpConnection;
class HttpCookies;
class HttpPace;
class MultipartBody;
class PacedSocket;
class StopRequest;

// One request as the operations ask for it.
struct HttpRequest {
    const char* method;
    const MultipartBody* body;  // a POST's; null for a GET
    std::uint64_t maxBody;
    bool streamed;  // the body goes to a sink as it arrives, with no overall deadline
    std::function<void(const char*, std::size_t)> deliver;
    // The body's bytes so far: a POST's sent, a streamed GET's delivered. May be empty.
    std::function<void(qint64)> progress;
};

// The time and size rules one exchange runs under: the limits, and the time-outs set on the
// client (0: none, the limits' own bounds apply).
struct HttpRules {
    HttpLimits limits;
    int readTimeoutMs = 0;
    int connectTimeoutMs = 0;
    const StopRequest* stop = nullptr;  // see HttpPace
};

// One request and its reply on the client's connection: the head (and a POST's body) out,
// the reply's head checked, its cookies stored, its body delivered; the connection is closed
// when the reply doesn't let it stay open. Every failure closes it and throws HttpFailure, but
// one: a kept-open connection that proves dead after sending, before any reply byte. A stop
// the rules follow closes it and throws TransferStopped.
class HttpExchange {
  public:
    enum class End {
        Done,
        // The connection is closed; the request may go again on a new one.
        StaleConnection,
    };

    HttpExchange(HttpConnection& connection, HttpCookies& cookies, const HttpRules& rules);

    // `reused`: the request goes on the connection an earlier reply left open, else on a
    // new one.
    End run(const HttpTarget& target, const QByteArray& head, const HttpRequest& request,
            bool reused);

  private:
    // How long a POST whose body could not all be sent waits for an answer already given.
    static constexpr int kEarlyAnswerMs = 1000;

    bool answeredEarly(PacedSocket& stream, HttpPace& pace, const HttpTarget& target,
                       const HttpRequest& request);
    std::optional<QByteArray> readStatusLine(PacedSocket& stream, bool reused);
    void insertBlankAt(std::size_t at);
    End receive(PacedSocket& stream, HttpPace& pace, const HttpTarget& target, bool http11,
                const HttpRequest& request, bool reused);

    HttpConnection& connection_;
    HttpCookies& cookies_;
    const HttpRules& rules_;
};
