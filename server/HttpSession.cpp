#include "HttpSession.h"

#include "Deadline.h"
#include "Messages.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <unistd.h>
#include <array>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <vector>

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {
// After a refusal the client may still be sending its body: read and drop it for a moment,
// so the reply isn't lost to a connection reset, but no longer than this.
constexpr auto kLinger = 5s;
constexpr std::size_t kFilePiece = 1 << 20;
}  // namespace

HttpSession::HttpSession(Service& service, ReaderLimits limits)
    : service_(service), limits_(std::move(limits)) {}

void HttpSession::attach(tcp::socket socket, std::string peer) {
    stream_.socket() = std::move(socket);
    peer_ = std::move(peer);
    since_ = Clock::now().time_since_epoch().count();
    heard_ = since_.load();
}

void HttpSession::run() noexcept {
    try {
        serve();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "trevanda-server: connection from %s ended: %s\n", peer_.c_str(),
                     error.what());
    } catch (...) {
        std::fprintf(stderr, "trevanda-server: connection from %s ended by an unknown fault\n",
                     peer_.c_str());
    }
    try {
        close();
    } catch (...) {
    }
    finished_ = true;
}

void HttpSession::serve() {
    RequestReader reader(ioc_, stream_, peer_, limits_);
    const RequestReader::Admit admit = [this](const ServiceRequest& head) {
        return service_.admit(head);
    };
    // Each step fails when the server took the connection back meanwhile.
    const auto move = [this](Phase to) {
        since_ = Clock::now().time_since_epoch().count();
        heard_ = since_.load();
        Phase from = phase_;
        while (from != Phase::Evicted) {
            if (phase_.compare_exchange_weak(from, to)) {
                return true;
            }
        }
        return false;
    };
    const IdleWatch watch{[move] { move(Phase::Idle); }, [move] { return move(Phase::Head); },
                          [move] { return move(Phase::Busy); },
                          [this] { heard_ = Clock::now().time_since_epoch().count(); }};
    while (!stopping_) {
        IncomingRequest in = reader.next(admit, watch);
        using Outcome = IncomingRequest::Outcome;
        if (in.outcome == Outcome::Closed) {
            return;
        }
        if (in.outcome == Outcome::ReplyAndClose) {
            write(in.reply, in.version, false);
            lingerClose();
            return;
        }
        const ServiceReply reply =
            in.outcome == Outcome::Request ? service_.handle(in.request) : std::move(in.reply);
        const bool keepAlive = in.keepAlive && !stopping_;
        if (!write(reply, in.version, keepAlive) || !keepAlive) {
            return;
        }
    }
}

bool HttpSession::write(const ServiceReply& reply, unsigned version, bool keepAlive) {
    if (reply.file) {
        return writeFile(reply, version, keepAlive);
    }
    http::response<http::string_body> response{static_cast<http::status>(reply.status), version};
    response.set(http::field::content_type, reply.contentType);
    response.body() = reply.body;
    response.keep_alive(keepAlive);
    response.prepare_payload();
    http::response_serializer<http::string_body> serializer{response};
    beast::error_code ec;
    while (!ec && !serializer.is_done()) {
        ec = runUntil(ioc_, stream_, Clock::now() + limits_.idleTimeout, [&](auto done) {
            http::async_write_some(stream_, serializer, std::move(done));
        });
    }
    return !ec;
}

// Beast writes the head; the file's bytes follow in large pieces, each with its deadline.
bool HttpSession::writeFile(const ServiceReply& reply, unsigned version, bool keepAlive) {
    http::response<http::empty_body> response{http::status::ok, version};
    response.set(http::field::content_type, reply.contentType);
    response.content_length(reply.file->size());
    response.keep_alive(keepAlive);
    http::response_serializer<http::empty_body> serializer{response};
    if (runUntil(ioc_, stream_, Clock::now() + limits_.idleTimeout, [&](auto done) {
            http::async_write_header(stream_, serializer, std::move(done));
        })) {
        return false;
    }
    std::vector<char> piece(kFilePiece);
    std::uint64_t offset = 0;
    while (offset < reply.file->size()) {
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>(reply.file->size() - offset, piece.size()));
        const ssize_t n = ::pread(reply.file->fd(), piece.data(), want, static_cast<off_t>(offset));
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return false;  // shorter than it was when opened: the connection must end
        }
        if (runUntil(ioc_, stream_, Clock::now() + limits_.idleTimeout, [&](auto done) {
                net::async_write(stream_, net::buffer(piece.data(), std::size_t(n)),
                                 std::move(done));
            })) {
            return false;
        }
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

void HttpSession::lingerClose() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    std::array<char, 64 * 1024> sink{};
    const auto deadline = Clock::now() + kLinger;
    while (!runUntil(ioc_, stream_, deadline, [&](auto done) {
        stream_.async_read_some(net::buffer(sink), std::move(done));
    })) {
    }
}

void HttpSession::close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
}

bool HttpSession::evict() {
    Phase from = phase_;
    while (from == Phase::Idle || from == Phase::Head) {
        if (phase_.compare_exchange_weak(from, Phase::Evicted)) {
            net::post(ioc_, [this] { close(); });
            return true;
        }
    }
    return false;
}

void HttpSession::stop() {
    stopping_ = true;
    net::post(ioc_, [this] { close(); });
}

std::optional<HttpSession::Waiting> HttpSession::waiting() const {
    const Phase phase = phase_;
    if (phase != Phase::Idle && phase != Phase::Head) {
        return std::nullopt;
    }
    return Waiting{phase == Phase::Head, Clock::time_point(Clock::duration(since_.load())),
                   Clock::time_point(Clock::duration(heard_.load()))};
}
