#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

// The scripted HTTP peer of the tests, on 127.0.0.1 (or ::1) at a free port, served from a
// thread of its own. It records every request byte for byte, with the moments it arrived and
// its answer went out as positions in one sequence of events, and answers each request (the
// head up to the empty line, plus a Content-Length body) with the next reply of its script,
// or with what its route makes of the request.
//
//     ScriptedServer server;
//     server.enqueue(ScriptedServer::ok("Ok\r\n"));
//     http.get(server.root() + "velmora/zanpo/velLog.php?Login=a");
//     QCOMPARE(server.requests().at(0).bytes, expectedRequest);
//
// For clients on several connections at once, a gate can hold answers back until several
// requests wait together, so that the client's overlap shows in the order of events; a held
// request goes out anyway after the hold deadline, and is then marked as such.
//
// A request that finds the script empty gets "HTTP/1.1 500 Sem resposta programada" and its
// connection is closed; the connection of an HTTP/1.0 request closes after its reply unless
// the reply keeps it alive. The destructor stops the thread and closes every connection.
class ScriptedServer {
  public:
    // One scripted answer: `bytes` at once, then, as chosen with the builders below, a pause,
    // a wait for release(), or a stall; then `later` (whole, in timed pieces, or over and
    // over); then the connection stays open unless the reply is closing() or
    // closingOutput().
    struct Reply {
        QByteArray bytes;
        QByteArray later;
        int pauseMs = 0;
        bool waitsForRelease = false;
        bool stalls = false;
        bool closes = false;
        int trickleMs = 0;
        int trickleBytes = 1;
        bool repeats = false;
        bool closesOutput = false;

        // Keeps the connection open afterwards.
        static Reply raw(QByteArray bytes);
        // "HTTP/1.1 200 OK", Content-Length, the body.
        static Reply ok(const QByteArray& body);
        // Closes the connection once everything is sent.
        Reply closing() const;
        // After `bytes`, sends nothing more and keeps the connection open.
        Reply stalling() const;
        // After `bytes`, waits `ms` on the server's thread, then sends `rest`.
        Reply pausing(int ms, QByteArray rest) const;
        // After `bytes`, waits until release() is called, then sends `rest`.
        Reply heldUntilRelease(QByteArray rest) const;
        // After `bytes`, sends `rest` `pieceBytes` at a time, each piece `everyMs` after the
        // one before: a drip, or a slow but steady link.
        Reply trickling(int everyMs, QByteArray rest, int pieceBytes = 1) const;
        // After `bytes`, sends `piece` (not empty) again and again until the peer goes away.
        Reply endless(QByteArray piece) const;
        // Once everything is sent, shuts the sending side only, as a service does when it
        // closes an idle connection: requests that still come on it are recorded, never
        // answered.
        Reply closingOutput() const;
        // The last byte goes `ms` after the others (none when `ms` is 0): a slow answer.
        Reply lastByteAfter(int ms) const;
    };

    struct Request {
        int connection;  // 0 for the first accepted connection, and so on
        QByteArray bytes;
        int arrived = -1;   // position in the sequence of events
        int answered = -1;  // -1 until the last byte of its reply goes out
        bool heldTooLong = false;
    };

    // Makes the reply to a request; runs on the server's thread.
    using Route = std::function<Reply(const QByteArray& request)>;
    // How many requests (this one included) must be waiting at once before this one is
    // answered; 0 holds it until openGate(). Runs on the server's thread.
    using Gate = std::function<int(const QByteArray& request)>;

    enum class Loopback { V4, V6 };

    // Listens on 127.0.0.1, or on ::1; throws std::exception when it can't.
    explicit ScriptedServer(Loopback loopback = Loopback::V4);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    quint16 port() const;
    // "http://127.0.0.1:PORT/" (or "http://[::1]:PORT/"), the SiteRoot of this server.
    QString root() const;

    void enqueue(const Reply& reply);
    // Answers the next request whose request line holds `part` with `reply`, before the route
    // and the script: the same answers whatever order requests that go at once arrive in.
    // Each call answers one request; calls for one `part` answer in the order made.
    void answerNext(const QByteArray& part, const Reply& reply);
    // From now on reads what clients send one piece (at most 64 KiB) every `everyMs`: a slow
    // link for uploads. 0: as fast as it comes.
    void setReadPace(int everyMs);
    // Lets one reply held by heldUntilRelease() go on (or the next one, if none waits yet).
    void release();

    // Answers every request that arrives from now on with `route` instead of the script.
    void setRoute(Route route);
    // Replaces the gate for the requests that arrive from now on; none answers at once. A
    // held request goes after `holdDeadlineMs` all the same.
    void setGate(Gate gate, int holdDeadlineMs = 20000);
    // Lets the requests the gate holds until openGate() go, and the next ones that it will.
    void openGate();

    QList<Request> requests() const;
    int connectionCount() const;
    // The most requests that waited for their replies at the same time.
    int mostWaiting() const;
    // The most connections open at the same time, as this side saw them.
    int mostOpen() const;
    // Waits until at least `count` requests have arrived; false after `timeoutMs`.
    bool waitForRequests(int count, int timeoutMs = 10000) const;
    // Waits until the server has closed (or shut the sending side of) at least `count`
    // connections after their replies; false after `timeoutMs`.
    bool waitForClosed(int count, int timeoutMs = 10000) const;

  private:
    struct State;
    struct Session;
    std::unique_ptr<State> state_;
};
