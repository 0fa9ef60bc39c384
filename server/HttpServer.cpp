#include "HttpServer.h"

#include "AddressKey.h"
#include "Messages.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <system_error>

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

namespace {
// 503 replies being written at once; past this a newcomer is closed without one.
constexpr std::size_t kMaxRefusing = 64;
constexpr auto kRefusalTime = 2s;
// A head silent this long is stalled: closed to make room before any body is.
constexpr auto kStalled = 1s;

// A 503 on the acceptor's thread: written, then the client's request read and dropped for a
// moment so the reply isn't lost to a reset, then closed.
struct Refusal : std::enable_shared_from_this<Refusal> {
    beast::tcp_stream stream;
    http::response<http::string_body> response;
    std::array<char, 4096> sink{};
    std::size_t& count;

    Refusal(tcp::socket socket, std::size_t& refusing)
        : stream(std::move(socket)), count(refusing) {
        ++count;
        response.result(http::status::service_unavailable);
        response.version(11);
        response.set(http::field::content_type, kTextType);
        response.set(http::field::retry_after, "5");
        response.body() = win1252(msg::busy);
        response.keep_alive(false);
        response.prepare_payload();
    }
    ~Refusal() {
        beast::error_code ignored;
        stream.socket().close(ignored);
        --count;
    }
    void start() {
        stream.expires_after(kRefusalTime);
        http::async_write(
            stream, response, [self = shared_from_this()](beast::error_code ec, std::size_t) {
                if (!ec) {
                    beast::error_code ignored;
                    self->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
                    self->drain();
                }
            });
    }
    void drain() {
        stream.async_read_some(net::buffer(sink),
                               [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                   if (!ec) {
                                       self->drain();
                                   }
                               });
    }
};
}  // namespace

HttpServer::HttpServer(Service& service, ServerLimits limits)
    : service_(service), limits_(std::move(limits)), acceptor_(ioc_) {}

HttpServer::~HttpServer() {  // NOLINT(bugprone-exception-escape): see the declaration
    stop();
    for (auto& r : running_) {
        if (r.thread.joinable()) {
            r.thread.join();
        }
    }
}

unsigned short HttpServer::listen(const std::string& host, unsigned short port) {
    const auto where = host + ":" + std::to_string(port);
    beast::error_code ec;
    tcp::endpoint endpoint;
    if (const auto address = net::ip::make_address(host, ec); !ec) {
        endpoint = tcp::endpoint(address, port);
    } else {
        tcp::resolver resolver(ioc_);
        const auto found = resolver.resolve(host, std::to_string(port), ec);
        if (ec || found.empty()) {
            throw std::runtime_error("cannot listen on " + where + ": unknown host");
        }
        endpoint = found.begin()->endpoint();
    }
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) {
        acceptor_.set_option(net::socket_base::reuse_address(true), ec);
    }
    if (!ec) {
        acceptor_.bind(endpoint, ec);
    }
    if (!ec) {
        acceptor_.listen(net::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        throw std::runtime_error("cannot listen on " + where + ": " + ec.message());
    }
    return acceptor_.local_endpoint().port();
}

void HttpServer::acceptNext() {
    acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
        if (ec) {
            // Out of descriptors and the like pass; a closed acceptor ends the loop.
            if (!stopping_ && ec != net::error::operation_aborted) {
                acceptNext();
            }
            return;
        }
        try {
            admit(std::move(socket));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "trevanda-server: a connection was dropped: %s\n", error.what());
        }
        acceptNext();
    });
}

void HttpServer::admit(tcp::socket socket) {
    reapFinished();
    beast::error_code ec;
    const auto remote = socket.remote_endpoint(ec);
    if (ec) {
        return;  // gone already
    }
    const std::string peer = addressKey(remote.address(), limits_.loopback);
    std::lock_guard lock(mutex_);
    if (stopping_) {
        return;
    }
    if (!makeRoom(peer)) {
        refuse(std::move(socket));
        return;
    }
    auto session = std::make_shared<HttpSession>(service_, limits_.reader);
    // The socket moves to the session's own io_context.
    const auto protocol = remote.protocol();
    tcp::socket moved(session->context());
    moved.assign(protocol, socket.release(ec));
    if (ec) {
        return;
    }
    session->attach(std::move(moved), peer);
    HttpSession* raw = session.get();
    try {
        running_.push_back({session, std::thread([raw] { raw->run(); })});
    } catch (const std::system_error&) {
        // No thread to be had: the socket closes with the session.
        std::fprintf(stderr, "trevanda-server: no thread for a new connection\n");
    }
}

namespace {
// Who may be closed to make room: the connections waiting, counted all together and by
// address.
struct Tally {
    struct Count {
        std::size_t connections = 0;
        std::size_t heads = 0;
        HttpSession* oldestIdle = nullptr;
        HttpSession* oldestHead = nullptr;
        std::chrono::steady_clock::time_point idleSince{};
        std::chrono::steady_clock::time_point headSince{};
    };
    Count all;
    std::map<std::string, Count, std::less<>> byAddress;

    void add(HttpSession& session) {
        for (Count* c : {&all, &byAddress[session.peer()]}) {
            ++c->connections;
            const auto waiting = session.waiting();
            if (!waiting) {
                continue;
            }
            // Idle connections by how long they waited; heads by how long they have been
            // silent, so a head still coming in at a steady pace outlasts stalled ones.
            auto& oldest = waiting->head ? c->oldestHead : c->oldestIdle;
            auto& since = waiting->head ? c->headSince : c->idleSince;
            const auto when = waiting->head ? waiting->heard : waiting->since;
            c->heads += waiting->head ? 1 : 0;
            if (oldest == nullptr || when < since) {
                oldest = &session;
                since = when;
            }
        }
    }
    // The head to close when heads are too many: the one silent longest of the address
    // holding the most, so one stalling many heads can't push out the single head of anyone
    // else, nor a stalled head one still on its way.
    HttpSession* headToClose() const {
        const Count* most = nullptr;
        for (const auto& [address, count] : byAddress) {
            if (count.oldestHead != nullptr &&
                (most == nullptr || count.heads > most->heads ||
                 (count.heads == most->heads && count.headSince < most->headSince))) {
                most = &count;
            }
        }
        return most != nullptr ? most->oldestHead : nullptr;
    }
    // The same, when it has been silent at least `quiet`: a head that came whole a moment ago
    // may just be waiting for its thread.
    HttpSession* stalledHead(std::chrono::steady_clock::duration quiet) const {
        HttpSession* head = headToClose();
        const auto waiting = head != nullptr ? head->waiting() : std::nullopt;
        return waiting && std::chrono::steady_clock::now() - waiting->heard >= quiet ? head
                                                                                     : nullptr;
    }
};

bool closeFor(HttpSession* first, HttpSession* second) {
    return (first != nullptr && first->evict()) || (second != nullptr && second->evict());
}
}  // namespace

// Under the lock. True when there is room for one more connection from peer, once a waiting
// connection has been closed where need be: for the address's own cap its oldest idle one,
// else its oldest head; for the heads' budget a head (see headToClose); for the overall cap
// the oldest idle one, else a stalled head, else the body arriving slowest, else any head.
bool HttpServer::makeRoom(const std::string& peer) {
    Tally tally;
    for (const auto& r : running_) {
        if (r.session->live()) {
            tally.add(*r.session);
        }
    }
    const Tally::Count& mine = tally.byAddress[peer];
    if (mine.connections >= limits_.maxPerAddress) {
        // Closing one of its own also makes room in every other count.
        return closeFor(mine.oldestIdle, mine.oldestHead);
    }
    bool closedHead = false;
    if (tally.all.heads >= limits_.maxHeads) {
        closedHead = closeFor(tally.headToClose(), nullptr);
    }
    if (tally.all.connections >= limits_.maxConnections && !closedHead) {
        return closeFor(tally.all.oldestIdle, tally.stalledHead(kStalled)) || closeSlowestBody() ||
               closeFor(tally.headToClose(), nullptr);
    }
    return true;
}

// Under the lock: bodies just above the least rate could otherwise hold every connection.
bool HttpServer::closeSlowestBody() {
    HttpSession* slowest = nullptr;
    double slowestRate = 0;
    for (const auto& r : running_) {
        const auto rate = r.session->live() ? r.session->bodyRate() : std::nullopt;
        if (rate && (slowest == nullptr || *rate < slowestRate)) {
            slowest = r.session.get();
            slowestRate = *rate;
        }
    }
    return slowest != nullptr && slowest->evictBody();
}

void HttpServer::refuse(tcp::socket socket) {
    if (refusing_ >= kMaxRefusing) {
        return;  // the socket closes here
    }
    std::make_shared<Refusal>(std::move(socket), refusing_)->start();
}

void HttpServer::reapFinished() {
    std::list<Running> done;
    {
        std::lock_guard lock(mutex_);
        for (auto it = running_.begin(); it != running_.end();) {
            if (it->session->finished()) {
                done.splice(done.end(), running_, it++);
            } else {
                ++it;
            }
        }
    }
    for (auto& r : done) {
        r.thread.join();
    }
}

void HttpServer::run() {
    acceptNext();
    ioc_.run();
    std::list<Running> all;
    {
        std::lock_guard lock(mutex_);
        all.swap(running_);
    }
    // The acceptor is closed now, so this list is final; stop() may have run before a late
    // connection was added.
    for (auto& r : all) {
        r.session->stop();
    }
    for (auto& r : all) {
        r.thread.join();
    }
}

void HttpServer::stop() {
    if (stopping_.exchange(true)) {
        return;
    }
    net::post(ioc_, [this] {
        beast::error_code ignored;
        acceptor_.close(ignored);
    });
    std::lock_guard lock(mutex_);
    for (auto& r : running_) {
        r.session->stop();
    }
}
