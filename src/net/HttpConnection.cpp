#include "net/HttpConnection.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/beast/http/error.hpp>
#include <string>

#include "core/Failure.h"
#include "core/StopRequest.h"
#include "net/HttpFailures.h"
#include "net/HttpLimits.h"
#include "net/RunUntil.h"

namespace net = boost::asio;
using tcp = net::ip::tcp;
using boost::system::error_code;

namespace {

// The read buffer only ever holds what the parser hasn't taken yet: a head, a chunk's size
// line or a trailer. Its bound is what a peer can make us gather there (a trailer over 64 KiB
// fails); the little room over the head's limit is for a status line's missing blank.
constexpr std::size_t kBufferLimit = kHttpHeadLimit + 64;

// The host as the resolver and the address parser take it: an IPv6 literal without the
// brackets it has in a URL.
std::string bareHost(const QByteArray& host) {
    const bool bracketed = host.size() >= 2 && host.startsWith('[') && host.endsWith(']');
    const QByteArray bare = bracketed ? host.mid(1, host.size() - 2) : host;
    return std::string(bare.constData(), std::size_t(bare.size()));
}

}  // namespace

QString connectionReason(const error_code& ec) {
    if (ec == net::error::connection_refused) {
        return QStringLiteral("conexão recusada");
    }
    if (ec == net::error::timed_out) {
        return QStringLiteral("tempo esgotado");
    }
    if (ec == net::error::host_not_found || ec == net::error::host_not_found_try_again ||
        ec == net::error::no_data) {
        return QStringLiteral("nome não encontrado");
    }
    if (ec == net::error::network_unreachable) {
        return QStringLiteral("rede inalcançável");
    }
    if (ec == net::error::host_unreachable) {
        return QStringLiteral("máquina inalcançável");
    }
    if (ec == net::error::connection_reset) {
        return QStringLiteral("conexão interrompida pelo servidor");
    }
    if (ec == net::error::broken_pipe || ec == net::error::connection_aborted) {
        return QStringLiteral("conexão fechada pelo servidor");
    }
    if (ec == net::error::eof || ec == boost::beast::http::error::end_of_stream ||
        ec == boost::beast::http::error::partial_message) {
        return QStringLiteral("o servidor fechou a conexão");
    }
    return QString::fromLocal8Bit(ec.message().c_str());
}

HttpConnection::HttpConnection() : buffer_(kBufferLimit) {}

HttpConnection::~HttpConnection() {
    close();
}

void HttpConnection::close() {
    if (socket_.is_open()) {
        error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
    }
    host_.clear();
    port_ = 0;
    buffer_.consume(buffer_.size());
}

void HttpConnection::fail(const HttpFailure& failure) {
    close();
    throw failure;
}

void HttpConnection::failToConnect(const error_code& ec) {
    fail(HttpFailure(HttpFailure::Kind::Connection,
                     ec == net::error::timed_out ? kHttpTimedOut : kHttpConnectFailed,
                     connectionReason(ec)));
}

// A service commonly closes an idle connection after a few seconds: a look that doesn't wait
// finds its end of stream (or stray bytes, which belong to no request) before anything is
// sent on it.
bool HttpConnection::keptOpenFor(const HttpTarget& target) {
    if (!socket_.is_open() || host_ != target.host || port_ != target.port || buffer_.size() > 0) {
        close();
        return false;
    }
    error_code ec;
    char probe = 0;
    socket_.non_blocking(true, ec);
    if (!ec) {
        socket_.receive(net::buffer(&probe, 1), tcp::socket::message_peek, ec);
    }
    error_code ignored;
    socket_.non_blocking(false, ignored);
    if (ec == net::error::would_block) {
        return true;
    }
    close();
    return false;
}

void HttpConnection::open(const HttpTarget& target, int limitMs, const HttpPace& pace) {
    close();
    const auto limit =
        std::min(HttpPace::Clock::now() + std::chrono::milliseconds(limitMs), pace.deadline());
    const auto expiry = [&] { return std::min(limit, pace.stopBound()); };
    const auto failed = [&](const error_code& ec) {
        if (ec == net::error::timed_out && pace.stopped()) {
            close();
            throw TransferStopped{};
        }
        failToConnect(ec);
    };
    std::size_t unused = 0;
    const std::string host = bareHost(target.host);
    const std::string port = std::to_string(target.port);
    error_code ec;
    tcp::resolver::results_type endpoints;
    // A numeric host needs no name lookup; the resolver would hand it to its own thread, a
    // round trip between threads on every new connection (every POST).
    const net::ip::address literal = net::ip::make_address(host, ec);
    if (!ec) {
        endpoints =
            tcp::resolver::results_type::create(tcp::endpoint(literal, target.port), host, port);
    } else {
        ec = runUntil(
            ioc_, expiry,
            [&](auto done) {
                resolver_.async_resolve(
                    host, port, [&endpoints, done](error_code e, tcp::resolver::results_type r) {
                        endpoints = std::move(r);
                        done(e, 0);
                    });
            },
            [&] { resolver_.cancel(); }, unused);
        if (ec) {
            failed(ec);
        }
    }
    ec = runUntil(
        ioc_, expiry,
        [&](auto done) {
            net::async_connect(socket_, endpoints,
                               [done](error_code e, const tcp::endpoint&) { done(e, 0); });
        },
        [&] {
            error_code ignored;
            socket_.close(ignored);
        },
        unused);
    if (ec) {
        failed(ec);
    }
    error_code ignored;
    socket_.set_option(tcp::no_delay(true), ignored);
    host_ = target.host;
    port_ = target.port;
}
