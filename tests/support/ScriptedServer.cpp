/*
 * Runs an HTTP server on the loopback address, on its own thread, that answers requests as a test
 * has scripted. Each connection is a Session that reads until a whole request is in, records it,
 * perhaps holds it at the gate, sends the chosen Reply in stages and then reads on or closes.
 * State holds what the sessions share: a mutex guards the settings and records the test's thread
 * also touches, while the gate and release queues belong to the server thread and are reached from
 * outside by posted handlers. Destruction joins that thread before touching the sessions.
 */
#include "support/ScriptedServer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "support/RequestBytes.h"

namespace net = boost::asio;
using tcp = net::ip::tcp;
using boost::system::error_code;

ScriptedServer::Reply ScriptedServer::Reply::raw(QByteArray bytes) {
    Reply reply;
    reply.bytes = std::move(bytes);
    return reply;
}

ScriptedServer::Reply ScriptedServer::Reply::ok(const QByteArray& body) {
    return raw("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\n\r\n" + body);
}

ScriptedServer::Reply ScriptedServer::Reply::closing() const {
    Reply reply = *this;
    reply.closes = true;
    return reply;
}

ScriptedServer::Reply ScriptedServer::Reply::stalling() const {
    Reply reply = *this;
    reply.stalls = true;
    return reply;
}

// The text goes into `later`, which heldUntilRelease(), trickling() and endless() set too, so in a
// chain the last of them decides what follows the first bytes.
ScriptedServer::Reply ScriptedServer::Reply::pausing(int ms, QByteArray rest) const {
    Reply reply = *this;
    reply.pauseMs = ms;
    reply.later = std::move(rest);
    return reply;
}

ScriptedServer::Reply ScriptedServer::Reply::heldUntilRelease(QByteArray rest) const {
    Reply reply = *this;
    reply.waitsForRelease = true;
    reply.later = std::move(rest);
    return reply;
}

ScriptedServer::Reply ScriptedServer::Reply::trickling(int everyMs, QByteArray rest,
                                                       int pieceBytes) const {
    Reply reply = *this;
    reply.trickleMs = everyMs;
    // A piece of 0 bytes would never move trickle() forward.
    reply.trickleBytes = std::max(pieceBytes, 1);
    reply.later = std::move(rest);
    return reply;
}

ScriptedServer::Reply ScriptedServer::Reply::endless(QByteArray piece) const {
    Reply reply = *this;
    reply.repeats = true;
    reply.later = std::move(piece);
    return reply;
}

ScriptedServer::Reply ScriptedServer::Reply::closingOutput() const {
    Reply reply = *this;
    reply.closesOutput = true;
    return reply;
}

// "abc" with 200 ms sends "ab", waits, then sends "c", so the client has almost everything but
// can't finish. Without a delay or any bytes the reply stays as it is.
ScriptedServer::Reply ScriptedServer::Reply::lastByteAfter(int ms) const {
    if (ms <= 0 || bytes.isEmpty()) {
        return *this;
    }
    Reply reply = *this;
    reply.bytes.chop(1);
    return reply.pausing(ms, bytes.right(1));
}

namespace {

// Whether the reply's head asks to keep the connection open.
bool keepsAlive(const QByteArray& reply) {
    // Lower-cased because header names ignore case; the line break in the pattern ties the match
    // to the start of a header line.
    const QByteArray head = reply.left(reply.indexOf("\r\n\r\n")).toLower();
    return head.contains("\r\nconnection: keep-alive");
}

}  // namespace

struct ScriptedServer::State {
    // Declared first so that it is destroyed last, after the acceptor that uses it.
    net::io_context ioc;
    tcp::acceptor acceptor{ioc};
    std::thread thread;
    quint16 port = 0;
    bool v6 = false;

    // Guards the members from `script` to `mostWaiting`, except the atomic readPaceMs. `port` and
    // `v6` need no lock, being set before the server thread starts.
    mutable std::mutex mutex;
    mutable std::condition_variable arrived;
    std::deque<Reply> script;
    QList<std::pair<QByteArray, Reply>> standing;
    Route route;
    Gate gate;
    int holdDeadlineMs = 20000;
    std::atomic<int> readPaceMs = 0;
    QList<Request> requests;
    // One running number for arrivals and answers alike, so comparing two of them tells which came
    // first: arrivals 0 and 1 followed by answer 2 mean that both requests were waiting together.
    int events = 0;
    int connections = 0;
    int closed = 0;
    int open = 0;
    int mostOpen = 0;
    int waiting = 0;
    int mostWaiting = 0;

    // Server thread only.
    std::vector<std::shared_ptr<Session>> sessions;
    std::deque<std::shared_ptr<Session>> released;  // held by heldUntilRelease()
    // Releases not yet used up; one may come before any reply is waiting for it.
    int releases = 0;
    struct Gated {
        std::shared_ptr<Session> session;
        qsizetype index;  // in `requests`
        // How many requests must be held at once before this one goes; 0 waits for openGate()
        // instead.
        int together;
    };
    std::vector<Gated> gated;
    bool gateOpen = false;

    void accept();
    void releaseOne();
    void answerReady();
    void answer(const std::shared_ptr<Session>& session, qsizetype index, bool late);
    void countClosed() {
        {
            std::lock_guard lock(mutex);
            ++closed;
        }
        arrived.notify_all();
    }
    void answered(qsizetype index) {
        std::lock_guard lock(mutex);
        requests[index].answered = events++;
        --waiting;
    }
};

// Pending handlers hold a shared pointer to their session, so it outlives each operation it has
// started.
struct ScriptedServer::Session : std::enable_shared_from_this<Session> {
    Session(State& state, tcp::socket socket, int index)
        : state(state),
          socket(std::move(socket)),
          timer(state.ioc),
          readTimer(state.ioc),
          index(index) {}

    State& state;
    tcp::socket socket;
    // Serves the gate's deadline, the pause and the trickle in turn; answer() cancels the deadline
    // before the reply starts.
    net::steady_timer timer;
    net::steady_timer readTimer;  // paces reading, apart from the reply's pauses
    int index;
    bool isOpen = true;
    QByteArray received;
    std::array<char, 64 * 1024> piece{};
    ScriptedServer::Reply reply;
    qsizetype answering = -1;  // the request the reply is for, in `requests`
    bool closesAfter = false;  // an HTTP/1.0 request whose reply doesn't keep alive
    bool outputClosed = false;

    void read() {
        // A request taken for answering stops the reading here; finish() takes it up again once
        // the reply is out.
        if (takeRequest()) {
            return;
        }
        socket.async_read_some(net::buffer(piece),
                               [self = shared_from_this()](error_code ec, std::size_t n) {
                                   if (ec) {
                                       self->close();
                                       return;
                                   }
                                   self->received.append(self->piece.data(), qsizetype(n));
                                   const int paceMs = self->state.readPaceMs;
                                   if (paceMs <= 0) {
                                       self->read();
                                       return;
                                   }
                                   // The pause comes after each piece and before it is looked at.
                                   // At 50 ms, a 1 MiB request needs at least 16 pieces of 64 KiB,
                                   // so 800 ms or more.
                                   self->readTimer.expires_after(std::chrono::milliseconds(paceMs));
                                   self->readTimer.async_wait([self](error_code) { self->read(); });
                               });
    }

    // When a whole request is in, records it and answers it, or holds it at the gate.
    bool takeRequest() {
        const qsizetype headEnd = received.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            return false;
        }
        // With the blank line at 60 and a Content-Length of 5, the request is whole at 69 bytes.
        const qsizetype total = headEnd + 4 + contentLength(received.left(headEnd + 4));
        if (received.size() < total) {
            return false;
        }
        const QByteArray request = received.left(total);
        // Bytes past this request stay in the buffer as the start of the next one.
        received.remove(0, total);
        qsizetype at = 0;
        Gate gate;
        int holdMs = 0;
        {
            std::lock_guard lock(state.mutex);
            at = state.requests.size();
            state.requests.append({index, request, state.events++, -1, false});
            if (!outputClosed) {
                state.mostWaiting = std::max(state.mostWaiting, ++state.waiting);
            }
            gate = state.gate;
            holdMs = state.holdDeadlineMs;
        }
        state.arrived.notify_all();
        // After closingOutput() nothing more can be sent, so the request is only recorded, isn't
        // counted as waiting, and the reading goes on.
        if (outputClosed) {
            return false;
        }
        if (!gate) {
            state.answer(shared_from_this(), at, false);
            return true;
        }
        // Set before the request joins the gate, because answerReady() may answer it at once and
        // must find the deadline there to cancel.
        timer.expires_after(std::chrono::milliseconds(holdMs));
        timer.async_wait([self = shared_from_this(), at](error_code ec) {
            if (!ec) {
                self->state.answer(self, at, true);
            }
        });
        state.gated.push_back({shared_from_this(), at, gate(request)});
        state.answerReady();
        return true;
    }

    // Starts `reply` for the request at `at`.
    void start(const QByteArray& request, qsizetype at, Reply chosen) {
        reply = std::move(chosen);
        answering = at;
        const bool http10 = request.left(request.indexOf("\r\n")).endsWith(" HTTP/1.0");
        closesAfter = http10 && !keepsAlive(reply.bytes);
        // Whether a part is still to come after the first bytes. If not, the request counts as
        // answered now, before the send, so a client that has the whole reply can't be ahead of
        // the record. A stalled reply counts as answered here too.
        const bool more = !reply.stalls && (reply.pauseMs > 0 || reply.waitsForRelease ||
                                            reply.trickleMs > 0 || !reply.later.isEmpty());
        if (!more) {
            state.answered(answering);
        }
        send(reply.bytes, [self = shared_from_this()] { self->afterFirst(); });
    }

    template <class Next>
    void send(const QByteArray& piece, Next next) {
        if (piece.isEmpty()) {
            // Posted rather than called, so a chain of empty sends goes back to the event loop
            // instead of growing the stack.
            net::post(state.ioc, next);
            return;
        }
        // async_write doesn't copy its buffer, so the handler shares ownership of the bytes until
        // the write is done.
        auto bytes = std::make_shared<QByteArray>(piece);
        net::async_write(socket, net::buffer(bytes->constData(), std::size_t(bytes->size())),
                         [self = shared_from_this(), bytes, next](error_code ec, std::size_t) {
                             if (ec) {
                                 self->close();
                                 return;
                             }
                             next();
                         });
    }

    void afterFirst() {
        // No read, write or timer is left pending, so the connection stays open and silent until
        // the server is destroyed.
        if (reply.stalls) {
            return;
        }
        if (reply.waitsForRelease) {
            state.released.push_back(shared_from_this());
            state.releaseOne();
            return;
        }
        if (reply.pauseMs > 0) {
            timer.expires_after(std::chrono::milliseconds(reply.pauseMs));
            timer.async_wait([self = shared_from_this()](error_code ec) {
                if (!ec) {
                    self->sendLater();
                }
            });
            return;
        }
        sendLater();
    }

    void sendLater() {
        if (reply.trickleMs > 0) {
            trickle(0);
            return;
        }
        if (reply.repeats) {
            // Goes round until a send fails, normally because the client has gone; the request is
            // never marked answered.
            send(reply.later, [self = shared_from_this()] { self->sendLater(); });
            return;
        }
        // Matches the test in start(): a request already counted there must not be counted again,
        // or `waiting` would drop twice for it.
        if (!reply.later.isEmpty() || reply.pauseMs > 0 || reply.waitsForRelease) {
            state.answered(answering);
        }
        send(reply.later, [self = shared_from_this()] { self->finish(); });
    }

    // Each piece, the first included, follows a wait. Five bytes in pieces of two go out as 2, 2
    // and 1, and the request counts as answered just before the last of them.
    void trickle(qsizetype from) {
        if (from >= reply.later.size()) {
            finish();
            return;
        }
        timer.expires_after(std::chrono::milliseconds(reply.trickleMs));
        timer.async_wait([self = shared_from_this(), from](error_code ec) {
            if (ec) {
                return;
            }
            const QByteArray piece = self->reply.later.mid(from, self->reply.trickleBytes);
            if (from + piece.size() >= self->reply.later.size()) {
                self->state.answered(self->answering);
            }
            self->send(piece, [self, to = from + piece.size()] { self->trickle(to); });
        });
    }

    void finish() {
        if (reply.closes) {
            close();
            // Counted after the close, so whoever waitForClosed() wakes finds the socket already
            // shut.
            state.countClosed();
            return;
        }
        if (closesAfter) {
            close();
            return;
        }
        // Only the sending side shuts; reading goes on, so what the client still sends gets
        // recorded.
        if (reply.closesOutput) {
            error_code ignored;
            socket.shutdown(tcp::socket::shutdown_send, ignored);
            outputClosed = true;
            state.countClosed();
        }
        read();
    }

    void close() {
        // A failed read, a failed write and the server's destructor can all lead here, but `open`
        // may drop only once for each connection.
        if (!isOpen) {
            return;
        }
        isOpen = false;
        timer.cancel();
        readTimer.cancel();
        error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
        std::lock_guard lock(state.mutex);
        --state.open;
    }
};

void ScriptedServer::State::accept() {
    acceptor.async_accept([this](error_code ec, tcp::socket socket) {
        if (ec) {
            return;
        }
        int index = 0;
        {
            std::lock_guard lock(mutex);
            index = connections++;
            mostOpen = std::max(mostOpen, ++open);
        }
        auto session = std::make_shared<Session>(*this, std::move(socket), index);
        sessions.push_back(session);
        session->read();
        accept();
    });
}

// Pairs releases with held replies, oldest first, whichever side comes first: release() and a
// reply reaching its hold both call this.
void ScriptedServer::State::releaseOne() {
    while (releases > 0 && !released.empty()) {
        --releases;
        auto session = released.front();
        released.pop_front();
        session->sendLater();
    }
}

// Every gated request whose wish is met now goes, all of them against the same count.
void ScriptedServer::State::answerReady() {
    // Taken before anything is removed. When a third request joins two others that each ask for
    // three, all of them see 3 and go; a count falling with each removal would strand the rest.
    const int count = int(gated.size());
    std::vector<Gated> ready;
    for (auto it = gated.begin(); it != gated.end();) {
        // gateOpen is never reset, so once the gate is open later requests asking for 0 go at
        // once. Opening it doesn't free those waiting for company.
        const bool goes = it->together == 0 ? gateOpen : it->together <= count;
        if (goes) {
            ready.push_back(*it);
            it = gated.erase(it);
        } else {
            ++it;
        }
    }
    for (const Gated& request : ready) {
        answer(request.session, request.index, false);
    }
}

// The reply is chosen when the request goes: the route's, else the script's next.
void ScriptedServer::State::answer(const std::shared_ptr<Session>& session, qsizetype index,
                                   bool late) {
    // A deadline's handler may already be queued when the request goes another way, and cancelling
    // can't recall it; finding the request gone from `gated` stops a second reply. answerReady()
    // has also removed it by now, but passes late as false.
    const auto it = std::find_if(gated.begin(), gated.end(),
                                 [&](const Gated& request) { return request.index == index; });
    if (it != gated.end()) {
        gated.erase(it);
    } else if (late) {
        return;  // answered already
    }
    session->timer.cancel();
    QByteArray request;
    Route routed;
    std::optional<Reply> scripted;
    {
        std::lock_guard lock(mutex);
        requests[index].heldTooLong = late;
        request = requests[index].bytes;
        routed = route;
        const QByteArray line = request.left(request.indexOf("\r\n"));
        // Standing replies come before both route and script. The first whose text occurs in the
        // request line is used up, so two with the same text serve two requests in order.
        for (qsizetype i = 0; i < standing.size(); ++i) {
            if (line.contains(standing.at(i).first)) {
                scripted = standing.takeAt(i).second;
                routed = nullptr;
                break;
            }
        }
        if (!scripted && !routed && !script.empty()) {
            scripted = script.front();
            script.pop_front();
        }
    }
    // Called on the copy, outside the lock, so a route may itself use functions such as requests()
    // without deadlock.
    if (routed) {
        scripted = routed(request);
    }
    // Closes as well, so an unplanned request fails quickly in the client instead of leaving it
    // waiting.
    if (!scripted) {
        const QByteArray body = "Sem resposta programada";
        scripted = Reply::raw(
                       "HTTP/1.1 500 Sem resposta programada\r\n"
                       "Content-Length: " +
                       QByteArray::number(body.size()) + "\r\n\r\n" + body)
                       .closing();
    }
    session->start(request, index, *scripted);
}

// Port 0 lets the system pick a free one, which is then read back. The first accept is queued
// before the thread starts, since run() returns at once when it has no work.
ScriptedServer::ScriptedServer(Loopback loopback) : state_(std::make_unique<State>()) {
    state_->v6 = loopback == Loopback::V6;
    const tcp::endpoint endpoint(state_->v6 ? net::ip::address(net::ip::address_v6::loopback())
                                            : net::ip::address(net::ip::address_v4::loopback()),
                                 0);
    state_->acceptor.open(endpoint.protocol());
    state_->acceptor.bind(endpoint);
    state_->acceptor.listen();
    state_->port = state_->acceptor.local_endpoint().port();
    state_->accept();
    state_->thread = std::thread([state = state_.get()] { state->ioc.run(); });
}

ScriptedServer::~ScriptedServer() {
    // Ends run() without waiting for stalled or held replies. After the join no handler can run,
    // so members kept for the server thread may be touched here.
    state_->ioc.stop();
    state_->thread.join();
    for (auto& session : state_->sessions) {
        session->close();
    }
    state_->released.clear();
    state_->gated.clear();
    state_->sessions.clear();
}

quint16 ScriptedServer::port() const {
    return state_->port;
}

QString ScriptedServer::root() const {
    return (state_->v6 ? QStringLiteral("http://[::1]:%1/")
                       : QStringLiteral("http://127.0.0.1:%1/"))
        .arg(state_->port);
}

void ScriptedServer::setReadPace(int everyMs) {
    state_->readPaceMs = everyMs;
}

void ScriptedServer::enqueue(const Reply& reply) {
    std::lock_guard lock(state_->mutex);
    state_->script.push_back(reply);
}

void ScriptedServer::answerNext(const QByteArray& part, const Reply& reply) {
    std::lock_guard lock(state_->mutex);
    state_->standing.append({part, reply});
}

void ScriptedServer::setRoute(Route route) {
    std::lock_guard lock(state_->mutex);
    state_->route = std::move(route);
}

void ScriptedServer::setGate(Gate gate, int holdDeadlineMs) {
    std::lock_guard lock(state_->mutex);
    state_->gate = std::move(gate);
    state_->holdDeadlineMs = holdDeadlineMs;
}

void ScriptedServer::openGate() {
    // gateOpen and `gated` have no lock, so the change runs on the server thread, perhaps after
    // this call has returned.
    net::post(state_->ioc, [state = state_.get()] {
        state->gateOpen = true;
        state->answerReady();
    });
}

void ScriptedServer::release() {
    net::post(state_->ioc, [state = state_.get()] {
        ++state->releases;
        state->releaseOne();
    });
}

QList<ScriptedServer::Request> ScriptedServer::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

int ScriptedServer::connectionCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->connections;
}

int ScriptedServer::mostWaiting() const {
    std::lock_guard lock(state_->mutex);
    return state_->mostWaiting;
}

int ScriptedServer::mostOpen() const {
    std::lock_guard lock(state_->mutex);
    return state_->mostOpen;
}

// Counts only closes that a reply asked for, closingOutput() included; a client hanging up or an
// HTTP/1.0 connection ending doesn't count.
bool ScriptedServer::waitForClosed(int count, int timeoutMs) const {
    std::unique_lock lock(state_->mutex);
    return state_->arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [&] { return state_->closed >= count; });
}

// True means the requests have arrived, not that they were answered; those recorded before the
// call count too. False means the time ran out.
bool ScriptedServer::waitForRequests(int count, int timeoutMs) const {
    std::unique_lock lock(state_->mutex);
    return state_->arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [&] { return state_->requests.size() >= count; });
}
