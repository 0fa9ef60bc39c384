#include "support/ScriptedServer.h"

#include <algorithm>
#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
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

struct ScriptedServer::State {
    net::io_context ioc;
    tcp::acceptor acceptor{ioc};
    std::thread thread;
    quint16 port = 0;
    bool v6 = false;

    mutable std::mutex mutex;
    mutable std::condition_variable arrived;
    std::deque<Reply> script;
    QList<Request> requests;
    int connections = 0;
    int closed = 0;

    // Server thread only.
    std::vector<std::shared_ptr<Session>> sessions;
    std::deque<std::shared_ptr<Session>> held;
    int releases = 0;

    void accept();
    void releaseOne();
    void countClosed() {
        {
            std::lock_guard lock(mutex);
            ++closed;
        }
        arrived.notify_all();
    }
};

struct ScriptedServer::Session : std::enable_shared_from_this<Session> {
    Session(State& state, tcp::socket socket, int index)
        : state(state), socket(std::move(socket)), timer(state.ioc), index(index) {}

    State& state;
    tcp::socket socket;
    net::steady_timer timer;
    int index;
    QByteArray received;
    std::array<char, 64 * 1024> piece{};
    ScriptedServer::Reply reply;
    bool outputClosed = false;

    void read() {
        if (answerIfComplete()) {
            return;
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

    // When a whole request is in, records it and starts its reply.
    bool answerIfComplete() {
        const qsizetype headEnd = received.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            return false;
        }
        const qsizetype total = headEnd + 4 + contentLength(received.left(headEnd + 4));
        if (received.size() < total) {
            return false;
        }
        const QByteArray request = received.left(total);
        received.remove(0, total);
        bool scripted = false;
        {
            std::lock_guard lock(state.mutex);
            state.requests.append({index, request});
            if (outputClosed) {
                state.arrived.notify_all();
                return false;
            }
            if (!state.script.empty()) {
                reply = state.script.front();
                state.script.pop_front();
                scripted = true;
            }
        }
        state.arrived.notify_all();
        if (!scripted) {
            const QByteArray body = "Sem resposta programada";
            reply = ScriptedServer::Reply::raw(
                        "HTTP/1.1 500 Sem resposta programada\r\n"
                        "Content-Length: " +
                        QByteArray::number(body.size()) + "\r\n\r\n" + body)
                        .closing();
        }
        send(reply.bytes, [self = shared_from_this()] { self->afterFirst(); });
        return true;
    }

    template <class Next>
    void send(const QByteArray& bytes, Next next) {
        if (bytes.isEmpty()) {
            net::post(state.ioc, next);
            return;
        }
        net::async_write(socket, net::buffer(bytes.constData(), std::size_t(bytes.size())),
                         [self = shared_from_this(), next](error_code ec, std::size_t) {
                             if (ec) {
                                 self->close();
                                 return;
                             }
                             next();
                         });
    }

    void afterFirst() {
        if (reply.stalls) {
            return;
        }
        if (reply.waitsForRelease) {
            state.held.push_back(shared_from_this());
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
            send(reply.later, [self = shared_from_this()] { self->sendLater(); });
            return;
        }
        send(reply.later, [self = shared_from_this()] { self->finish(); });
    }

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
            self->send(piece, [self, to = from + piece.size()] { self->trickle(to); });
        });
    }

    void finish() {
        if (reply.closes) {
            close();
            state.countClosed();
            return;
        }
        if (reply.closesOutput) {
            error_code ignored;
            socket.shutdown(tcp::socket::shutdown_send, ignored);
            outputClosed = true;
            state.countClosed();
        }
        read();
    }

    void close() {
        error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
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
        }
        auto session = std::make_shared<Session>(*this, std::move(socket), index);
        sessions.push_back(session);
        session->read();
        accept();
    });
}

void ScriptedServer::State::releaseOne() {
    while (releases > 0 && !held.empty()) {
        --releases;
        auto session = held.front();
        held.pop_front();
        session->sendLater();
    }
}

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
    state_->ioc.stop();
    state_->thread.join();
    for (auto& session : state_->sessions) {
        session->close();
    }
    state_->held.clear();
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

void ScriptedServer::enqueue(const Reply& reply) {
    std::lock_guard lock(state_->mutex);
    state_->script.push_back(reply);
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

bool ScriptedServer::waitForClosed(int count, int timeoutMs) const {
    std::unique_lock lock(state_->mutex);
    return state_->arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [&] { return state_->closed >= count; });
}

bool ScriptedServer::waitForRequests(int count, int timeoutMs) const {
    std::unique_lock lock(state_->mutex);
    return state_->arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [&] { return state_->requests.size() >= count; });
}
