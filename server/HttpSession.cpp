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
    const IdleWatch watch{[move] { move(Phase::Idle); },
                          [move] { return move(Phase::Head); },
                          [move] { return move(Phase::Busy); },
                          [this] { heard_ = Clock::now().time_since_epoch().count(); },
                          [this, move] {
                              {
                                  std::lock_guard lock(pace_);
                                  older_ = newer_ = Mark{Clock::now(), 0};
                                  bodyBytes_ = 0;
                              }
                              return move(Phase::Body);
                          },
                          [this](std::uint64_t total) { bodyCame(total); },
                          [move] { return move(Phase::Busy); }};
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
        // Stored or refused, the body holds no room while its answer goes: the client may ask
        // again the moment it has read it.
        in.request.hold.reset();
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

bool HttpSession::takeBack(Phase from) {
    Phase now = from;
    if (!phase_.compare_exchange_strong(now, Phase::Evicted)) {
        return false;
    }
    net::post(ioc_, [this] { close(); });
    return true;
}

bool HttpSession::evict() {
    return takeBack(Phase::Idle) || takeBack(Phase::Head);
}

bool HttpSession::evictBody() {
    return takeBack(Phase::Body);
}

void HttpSession::bodyCame(std::uint64_t total) {
    const auto now = Clock::now();
    std::lock_guard lock(pace_);
    bodyBytes_ = total;
    if (now - newer_.when >= limits_.bodyRateWindow / 2) {
        older_ = newer_;
        newer_ = Mark{now, total};
    }
}

std::optional<double> HttpSession::bodyRate() const {
    if (phase_ != Phase::Body) {
        return std::nullopt;
    }
    const auto now = Clock::now();
    std::lock_guard lock(pace_);
    // From the older mark: between half a window and a whole one back, once the body is old
    // enough; a body gone silent since its last mark counts the silence too. A body in its
    // first second is judged by what it brought as if a second had passed: one that has
    // brought next to nothing is no better than a slow one.
    const std::chrono::duration<double> span =
        std::max<Clock::duration>(now - older_.when, std::chrono::seconds(1));
    return double(bodyBytes_ - older_.bytes) / span.count();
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
