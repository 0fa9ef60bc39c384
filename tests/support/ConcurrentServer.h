#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

// An HTTP peer for tests of clients that use several connections at once, on 127.0.0.1 at a
// free port, served from a thread of its own. Each request (a head, plus a Content-Length
// body) is answered by a function of the request, and every request is recorded with the
// moments it arrived and its answer went out, as positions in one sequence of events.
//
// An answer can be held back until several requests wait together, so that a client's
// overlap shows in the order of events; a held request goes out anyway after the deadline
// given at construction, and is then marked as such.
class ConcurrentServer {
  public:
    struct Answer {
        enum class After { KeepOpen, Close, Stall };
        QByteArray bytes;
        After after = After::KeepOpen;
        // When above 0, the last byte goes this long after the others: a slow answer.
        int lastByteAfterMs = 0;

        // "HTTP/1.1 200 OK", Content-Length, the body.
        static Answer ok(const QByteArray& body);
    };
    // Runs on the server's thread.
    using Route = std::function<Answer(const QByteArray& request)>;
    // How many requests (this one included) must be waiting at once before this one is
    // answered; 0 holds it until release(). Runs on the server's thread.
    using Gate = std::function<int(const QByteArray& request)>;

    struct Request {
        int connection;  // 0 for the first accepted connection, and so on
        QByteArray bytes;
        int arrived;   // position in the sequence of events
        int answered;  // -1 until the last byte of its answer goes out
        bool heldTooLong;
    };

    explicit ConcurrentServer(Route route, int holdDeadlineMs = 20000);
    ~ConcurrentServer();
    ConcurrentServer(const ConcurrentServer&) = delete;
    ConcurrentServer& operator=(const ConcurrentServer&) = delete;

    // "http://127.0.0.1:PORT/", the SiteRoot of this server.
    QString root() const;
    // Replaces the gate for the requests that arrive from now on; none answers at once.
    void setGate(Gate gate);
    // Lets the requests held until release() go, and the next ones that will be.
    void release();

    QList<Request> requests() const;
    int connectionCount() const;
    // The most requests that waited for their answers at the same time.
    int mostWaiting() const;
    // The most connections open at the same time, as this side saw them.
    int mostOpen() const;

  private:
    struct State;
    struct Session;
    std::unique_ptr<State> state_;
};
