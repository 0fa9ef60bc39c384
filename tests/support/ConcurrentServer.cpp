/*
 * Serves HTTP on one thread through a chain of asynchronous steps and records when requests
 * overlap. A session cuts a whole request out of its received bytes, records it and hands it to
 * the state, which holds it until enough requests wait together, until release() or until its
 * deadline. The route then makes the answer, the session writes it, and only after that does it
 * read the next request. The test's thread shares the counters, the gate and the request list
 * under the mutex; other work for the server has to be posted to its io_context.
 */
#include "support/ConcurrentServer.h"

#include <algorithm>
#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "support/RequestBytes.h"

namespace net = boost::asio;
using tcp = net::ip::tcp;
using boost::system::error_code;

ConcurrentServer::Answer ConcurrentServer::Answer::ok(const QByteArray& body) {
    return {
        "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body,
        After::KeepOpen};
}

// The server's data and the decisions about when a held request goes. The acceptor, sessions and
// timers all work on `ioc`, which is declared before them and so outlives them as members.
struct ConcurrentServer::State {
    State(Route route, int holdDeadlineMs) : route(std::move(route)), deadlineMs(holdDeadlineMs) {}

    Route route;
    int deadlineMs;
    net::io_context ioc;
    tcp::acceptor acceptor{ioc};
    std::thread thread;
    quint16 port = 0;

    // Guards the fields from here down to `mostWaiting`, which both the server's thread and the
    // test's thread use. It is not recursive, so the gate and the route are called without it.
    mutable std::mutex mutex;
    Gate gate;
    QList<Request> requests;
    // Arrivals and answers draw from this one counter. Two overlapping requests may get arrived 0
    // and 1, answered 2 and 3; one after the other, they get 0 and 1, then 2 and 3.
    int events = 0;
    int connections = 0;
    int open = 0;
    int mostOpen = 0;
    int waiting = 0;
    int mostWaiting = 0;

    // Server thread only.
    struct Held {
        std::shared_ptr<Session> session;
        qsizetype index;  // in `requests`
        int together;
    };
    // Requests not yet answered, in order of arrival; its size is the count that the gate's wishes
    // are measured against.
    std::vector<Held> held;
    bool released = false;
    std::vector<std::shared_ptr<Session>> sessions;

    void accept();
    void hold(const std::shared_ptr<Session>& session, qsizetype index, int together);
    void answerReady();
    void answer(const std::shared_ptr<Session>& session, qsizetype index, bool late);
    void closed() {
        std::lock_guard lock(mutex);
        --open;
    }
    void answered(qsizetype index) {
        std::lock_guard lock(mutex);
        requests[index].answered = events++;
        --waiting;
    }
};

// One connection, with at most one request in hand at a time. Each pending operation holds a
// shared pointer to the session, so it lives until its handlers have run or been dropped.
struct ConcurrentServer::Session : std::enable_shared_from_this<Session> {
    Session(State& state, tcp::socket socket, int index)
        : state(state), socket(std::move(socket)), timer(state.ioc), index(index) {}

    State& state;
    tcp::socket socket;
    net::steady_timer timer;
    int index;
    bool isOpen = true;
    QByteArray received;
    std::array<char, 64 * 1024> piece{};

    // Looks for a whole request in what has already come before asking the socket for more, since
    // one read may bring part of a request or more than one. Bytes past `total` stay in `received`
    // until finish() calls read() again, so pipelined requests are answered in turn.
    void read() {
        const qsizetype headEnd = received.indexOf("\r\n\r\n");
        if (headEnd >= 0) {
            const qsizetype total = headEnd + 4 + contentLength(received.left(headEnd + 4));
            if (received.size() >= total) {
                arrived(received.left(total));
                received.remove(0, total);
                return;
            }
        }
        socket.async_read_some(net::buffer(piece),
                               [self = shared_from_this()](error_code ec, std::size_t n) {
                                   if (ec) {
                                       self->close();
                                       return;
                                   }
                                   self->received.append(self->piece.data(), qsizetype(n));
                                   self->read();
                               });
    }

    // Records the request before the gate sees it, then starts the deadline before holding it,
    // because hold() may answer at once and has to find a timer it can cancel.
    void arrived(const QByteArray& request) {
        qsizetype at = 0;
        Gate gate;
        {
            std::lock_guard lock(state.mutex);
            at = state.requests.size();
            state.requests.append({index, request, state.events++, -1, false});
            state.mostWaiting = std::max(state.mostWaiting, ++state.waiting);
            // A copy, called after the lock is gone: a gate that asks the server for requests()
            // would otherwise deadlock.
            gate = state.gate;
        }
        // Without a gate the wish is 1, which the request meets by itself.
        const int together = gate ? gate(request) : 1;
        timer.expires_after(std::chrono::milliseconds(state.deadlineMs));
        timer.async_wait([self = shared_from_this(), at](error_code ec) {
            if (!ec) {
                self->state.answer(self, at, true);
            }
        });
        state.hold(shared_from_this(), at, together);
    }

    // A request of HTTP/1.0 gets its connection closed after the answer. The answer counts
    // as given when its last byte is handed over.
    void send(const QByteArray& request, qsizetype index, const Answer& answer) {
        const bool http10 = request.left(request.indexOf("\r\n")).endsWith(" HTTP/1.0");
        const Answer::After after =
            http10 && answer.after == Answer::After::KeepOpen ? Answer::After::Close : answer.after;
        if (answer.lastByteAfterMs <= 0 || answer.bytes.isEmpty()) {
            // Recorded before the write, so that a client which has the whole answer also finds it
            // marked in requests().
            state.answered(index);
            write(answer.bytes, [self = shared_from_this(), after] { self->finish(after); });
            return;
        }
        // For ok("Ok") the answer has 40 bytes: 39 go now and the last one after the delay. Until
        // then the request still counts as waiting. The timer is free for this, as its hold
        // deadline was cancelled in answer().
        const qsizetype last = answer.bytes.size() - 1;
        write(answer.bytes.left(last), [self = shared_from_this(), answer, index, after, last] {
            self->timer.expires_after(std::chrono::milliseconds(answer.lastByteAfterMs));
            self->timer.async_wait([self, answer, index, after, last](error_code ec) {
                if (ec) {
                    return;
                }
                self->state.answered(index);
                self->write(answer.bytes.mid(last), [self, after] { self->finish(after); });
            });
        });
    }

    // The whole answer is out: the next request, a stall or the end.
    void finish(Answer::After after) {
        // Stall matches neither branch: the connection stays open, but nothing more is read from
        // it.
        if (after == Answer::After::Close) {
            close();
        } else if (after == Answer::After::KeepOpen) {
            read();
        }
    }

    template <class Next>
    void write(const QByteArray& piece, Next next) {
        // async_write keeps only a view of the bytes, so the handler holds this copy until the
        // write has ended.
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

    // Reached from failed reads, failed writes and finish(); the flag makes `open` go down only
    // once for each session. Cancelling the timer ends a wait still running, and the errors are
    // ignored because the peer may already be gone.
    void close() {
        if (!isOpen) {
            return;
        }
        isOpen = false;
        timer.cancel();
        error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
        state.closed();
    }
};

void ConcurrentServer::State::hold(const std::shared_ptr<Session>& session, qsizetype index,
                                   int together) {
    held.push_back({session, index, together});
    answerReady();
}

// Every held request whose wish is met now goes, all of them against the same count.
void ConcurrentServer::State::answerReady() {
    // Requests held until release() count here too. With wishes 3 and then 2, the second arrival
    // makes the count 2: the second request goes, and the first stays alone and needs two more
    // beside it.
    const int count = int(held.size());
    std::vector<Held> ready;
    for (auto it = held.begin(); it != held.end();) {
        const bool goes = it->together == 0 ? released : it->together <= count;
        if (goes) {
            ready.push_back(*it);
            it = held.erase(it);
        } else {
            ++it;
        }
    }
    // Answering starts after the walk, because answer() searches `held` itself and may erase from
    // it.
    for (const Held& request : ready) {
        answer(request.session, request.index, false);
    }
}

// Answers a request that answerReady() has already taken out of `held`, or, with `late`, one whose
// deadline passed. A timer that had already expired when its request was answered may still call
// here; finding no entry then stops a second answer.
void ConcurrentServer::State::answer(const std::shared_ptr<Session>& session, qsizetype index,
                                     bool late) {
    const auto it = std::find_if(held.begin(), held.end(),
                                 [&](const Held& request) { return request.index == index; });
    if (it != held.end()) {
        held.erase(it);
    } else if (late) {
        return;  // answered already
    }
    session->timer.cancel();
    QByteArray request;
    {
        std::lock_guard lock(mutex);
        requests[index].heldTooLong = late;
        // Copied so that the route runs without the lock and may call the server's locked getters.
        request = requests[index].bytes;
    }
    const Answer reply = route(request);
    session->send(request, index, reply);
}

// Takes one connection and then asks for the next, so the chain goes on until an accept fails. The
// session also goes into `sessions`, which keeps a stalled connection open when no handler holds
// it any more.
void ConcurrentServer::State::accept() {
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

// Port 0 lets the system choose a free one, read back before the thread starts so that root()
// needs no lock. The first accept is queued before run(), which would return at once without work.
// Clients may connect as soon as the constructor returns, as the socket already listens.
ConcurrentServer::ConcurrentServer(Route route, int holdDeadlineMs)
    : state_(std::make_unique<State>(std::move(route), holdDeadlineMs)) {
    const tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), 0);
    state_->acceptor.open(endpoint.protocol());
    state_->acceptor.bind(endpoint);
    state_->acceptor.listen();
    state_->port = state_->acceptor.local_endpoint().port();
    state_->accept();
    state_->thread = std::thread([state = state_.get()] { state->ioc.run(); });
}

// Once the thread is joined, nothing else runs handlers, so the server's own fields can be touched
// from here. The sockets are closed directly, which leaves the counters as they were.
ConcurrentServer::~ConcurrentServer() {
    state_->ioc.stop();
    state_->thread.join();
    state_->held.clear();
    for (auto& session : state_->sessions) {
        error_code ignored;
        session->socket.close(ignored);
    }
    state_->sessions.clear();
}

QString ConcurrentServer::root() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(state_->port);
}

void ConcurrentServer::setGate(Gate gate) {
    std::lock_guard lock(state_->mutex);
    state_->gate = std::move(gate);
}

void ConcurrentServer::release() {
    // `released` and `held` belong to the server's thread, so the change is posted there; the call
    // returns before the requests have gone. The flag stays set, so later requests with wish 0 go
    // at once.
    net::post(state_->ioc, [state = state_.get()] {
        state->released = true;
        state->answerReady();
    });
}

QList<ConcurrentServer::Request> ConcurrentServer::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

int ConcurrentServer::connectionCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->connections;
}

int ConcurrentServer::mostWaiting() const {
    std::lock_guard lock(state_->mutex);
    return state_->mostWaiting;
}

int ConcurrentServer::mostOpen() const {
    std::lock_guard lock(state_->mutex);
    return state_->mostOpen;
}
