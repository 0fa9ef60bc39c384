/*
 * Each public request builds a Request and passes it to exchange, which writes the head, runs it
 * on this client's own connection and sends it a second time if a kept-open connection had died.
 * Cookies, limits, time-outs, the stop and the log live in a Session that several clients may
 * hold, while the connection and the last failure belong to one client. A client therefore serves
 * one request at a time, and parallel requests take one client each, joined by adoptSession.
 */
#include "net/HttpClient.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "core/Failure.h"
#include "net/HttpConnection.h"
#include "net/HttpCookies.h"
#include "net/HttpExchange.h"
#include "net/HttpFailures.h"

// What the connections of one session share; any of them may be on a thread of its own.
struct HttpClient::Session {
    HttpCookies cookies;
    std::atomic<int> readTimeout = 0;
    std::atomic<int> connectTimeout = 0;
    std::atomic<const StopRequest*> stop = nullptr;
    mutable std::mutex mutex;  // guards limits
    HttpLimits limits;
    RequestLog log;

    // A copy taken once per request: limits or time-outs changed while it runs count from the next
    // request on.
    HttpRules rules() const {
        std::lock_guard lock(mutex);
        return {limits, readTimeout, connectTimeout, stop};
    }
};

struct HttpClient::Request {
    HttpRequest http;
    Resend resend;
};

HttpClient::HttpClient()
    : session_(std::make_shared<Session>()), connection_(std::make_unique<HttpConnection>()) {}
HttpClient::~HttpClient() = default;

void HttpClient::exchange(const QString& address, const Request& request) {
    const HttpTarget target = parseAddress(address);
    const bool isPost = request.http.body != nullptr;
    const QByteArray head =
        requestHead(request.http.method, target, isPost ? "1.0" : "1.1",
                    isPost ? postHeaders(request.http.body->boundary(), request.http.body->size())
                           : QByteArray(),
                    session_->cookies.headerFor(target.host, target.path()));
    const HttpRules rules = session_->rules();
    HttpExchange once(*connection_, session_->cookies, rules);
    lastFailure_.clear();
    if (session_->log) {
        session_->log(request.http.method, target.target);
    }
    try {
        // A POST starts on a new connection: with the socket closed, keptOpenFor below answers
        // false.
        if (isPost) {
            connection_->close();
        }
        if (once.run(target, head, request.http, connection_->keptOpenFor(target)) ==
            HttpExchange::End::Done) {
            return;
        }
        // Once, on a new connection: the kept-open one had died.
        if (request.resend == Resend::Never ||
            once.run(target, head, request.http, false) != HttpExchange::End::Done) {
            // fail throws within this try, so the handler below records this failure like the
            // others.
            connection_->fail(HttpFailure(HttpFailure::Kind::Connection, kHttpClosedEarly));
        }
    } catch (const Failure& failure) {
        // The system's reason is preferred, being the more specific: "conexão recusada" rather
        // than the general text.
        lastFailure_ = failure.reason().isEmpty() ? failure.text() : failure.reason();
        connection_->close();
        throw;
    } catch (...) {
        // Whatever isn't a Failure leaves lastFailure_ empty. The connection is closed all the
        // same, since a half-read reply on it would be taken for the next request's.
        connection_->close();
        throw;
    }
}

QByteArray HttpClient::get(const QString& address, Resend resend) {
    QByteArray body;
    exchange(address,
             {{"GET",
               nullptr,
               std::uint64_t(limits().maxTextReply),
               false,
               [&](const char* data, std::size_t size) { body.append(data, qsizetype(size)); },
               {}},
              resend});
    return body;
}

QByteArray HttpClient::post(const QString& address, const MultipartBody& body,
                            const Progress& progress) {
    QByteArray reply;
    exchange(address,
             {{"POST", &body, std::uint64_t(limits().maxTextReply), false,
               [&](const char* data, std::size_t size) { reply.append(data, qsizetype(size)); },
               progress},
              Resend::Never});
    // Never resent: the service may already have acted on the first one.
    return reply;
}

void HttpClient::getInto(const QString& address, ByteSink& sink, qint64 maxBytes,
                         const Progress& progress) {
    exchange(address,
             {{"GET", nullptr, std::uint64_t(std::max<qint64>(maxBytes, 0)), true,
               [&](const char* data, std::size_t size) { sink.write(data, size); }, progress},
              Resend::IfConnectionDied});
}

// open closes whatever connection was there before, so call this ahead of a first request, not
// between two. Only a GET to the same host and port gains from it, as a POST closes the connection
// first. lastFailure_ stays as it was.
void HttpClient::connectAhead(const QString& address) {
    try {
        const HttpTarget target = parseAddress(address);
        const HttpRules rules = session_->rules();
        // A set time-out replaces the limits' bound: with 3000 set and connectMs at 10000, the
        // wait ends after 3000 ms; with 0 set, after 10000.
        HttpPace pace(rules.connectTimeoutMs > 0 ? rules.connectTimeoutMs : rules.limits.connectMs);
        pace.watch(rules.stop, false);
        connection_->open(
            target, rules.connectTimeoutMs > 0 ? rules.connectTimeoutMs : rules.limits.connectMs,
            pace);
    } catch (...) {  // a Failure, or a stop: the next request meets either
        connection_->close();
    }
}

void HttpClient::setStop(const StopRequest* stop) {
    session_->stop = stop;
}

void HttpClient::setRequestLog(RequestLog log) {
    session_->log = std::move(log);
}

void HttpClient::setReadTimeout(int ms) {
    // Negative values are stored as 0, so "none set" has a single form.
    session_->readTimeout = ms > 0 ? ms : 0;
}

void HttpClient::setConnectTimeout(int ms) {
    session_->connectTimeout = ms > 0 ? ms : 0;
}

int HttpClient::readTimeout() const {
    return session_->readTimeout;
}

int HttpClient::connectTimeout() const {
    return session_->connectTimeout;
}

void HttpClient::setLimits(const HttpLimits& limits) {
    std::lock_guard lock(session_->mutex);
    session_->limits = limits;
}

HttpLimits HttpClient::limits() const {
    std::lock_guard lock(session_->mutex);
    return session_->limits;
}

int HttpClient::cookieCount() const {
    return session_->cookies.count();
}

// Only the session is replaced; the connection stays this client's own. Not to be called while
// this client runs a request: exchange holds references into the old session, which goes away with
// its last client.
void HttpClient::adoptSession(const HttpClient& other) {
    session_ = other.session_;
}
