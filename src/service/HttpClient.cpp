#include "service/HttpClient.h"

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <cctype>
#include <chrono>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "common/Win1252.h"
#include "core/Failure.h"
#include "service/HttpCookies.h"
#include "service/HttpPace.h"
#include "service/HttpWire.h"
#include "service/PacedSocket.h"
#include "service/RunUntil.h"

namespace net = boost::asio;
namespace http = boost::beast::http;
using tcp = net::ip::tcp;
using boost::system::error_code;

namespace {

// Our own descriptions; none holds the address, which carries the password.
const char* const kConnectFailed = "Não foi possível conectar ao servidor.";
const char* const kTimedOut = "Tempo de espera esgotado.";
const char* const kClosedEarly = "A conexão foi fechada antes da resposta.";
const char* const kIncomplete = "Resposta incompleta do servidor.";
const char* const kBadReply = "Resposta inválida do servidor.";
const char* const kTooLarge = "Resposta do servidor maior que o permitido.";
const char* const kSendFailed = "Não foi possível enviar a requisição.";
const char* const kRedirect = "O servidor pediu um redirecionamento, que não é seguido.";

constexpr std::size_t kPiece = 64 * 1024;
constexpr std::size_t kMaxStatusLine = 8 * 1024;
constexpr std::size_t kHeadLimit = 64 * 1024;
// The read buffer only ever holds what the parser hasn't taken yet: a head, a chunk's size
// line or a trailer. Its bound is what a peer can make us gather there (a trailer over 64 KiB
// fails); the little room over the head's limit is for a status line's missing blank.
constexpr std::size_t kBufferLimit = kHeadLimit + 64;

using Deliver = std::function<void(const char*, std::size_t)>;
using Parser = http::response_parser<http::buffer_body>;

// A kept-open connection that proved dead after the request went out on it, before any
// reply byte: the request may go again on a new connection.
struct StaleConnection {};

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Whether a comma-separated header value holds `token`, case ignored.
bool hasToken(std::string_view list, std::string_view token) {
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string_view::npos) {
            end = list.size();
        }
        std::string_view item = list.substr(start, end - start);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) {
            item.remove_prefix(1);
        }
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) {
            item.remove_suffix(1);
        }
        if (sameIgnoringCase(item, token)) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

bool namedCookieHeader(std::string_view name) {
    return sameIgnoringCase(name, "Set-Cookie") || sameIgnoringCase(name, "Set-Cookie2");
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// "HTTP/1.1 200": a status line with neither a reason phrase nor the blank before it. The
// status is still the number after the first blank; the parser only wants that blank.
bool lacksReason(std::string_view line) {
    return line.size() == 12 && line.substr(0, 5) == "HTTP/" && isDigit(line[5]) &&
           line[6] == '.' && isDigit(line[7]) && line[8] == ' ' && isDigit(line[9]) &&
           isDigit(line[10]) && isDigit(line[11]);
}

bool isParseError(const error_code& ec) {
    return ec.category() == http::make_error_code(http::error::end_of_stream).category();
}

// What a read from Beast reports, with the exceptions its header fields throw (a trailer
// field over 64 KiB) made the error they stand for.
template <class Read>
error_code guardedRead(Read&& read) {
    error_code ec;
    try {
        read(ec);
    } catch (const std::length_error&) {
        ec = http::error::header_limit;
    }
    return ec;
}

}  // namespace

struct HttpClient::Impl {
    net::io_context ioc;
    tcp::socket socket{ioc};
    tcp::resolver resolver{ioc};
    QByteArray connHost;
    quint16 connPort = 0;
    boost::beast::flat_buffer buffer{kBufferLimit};
    int readTimeout = 0;
    int connectTimeout = 0;
    HttpLimits limits;
    HttpCookies cookies;

    // One request as the operations ask for it.
    struct Request {
        const char* method;
        const MultipartBody* body;  // a POST's; null for a GET
        Resend resend;
        std::uint64_t maxBody;
        bool streamed;  // the body goes to a sink as it arrives, with no overall deadline
        Deliver deliver;
    };

    void close() {
        if (socket.is_open()) {
            error_code ignored;
            socket.shutdown(tcp::socket::shutdown_both, ignored);
            socket.close(ignored);
        }
        connHost.clear();
        connPort = 0;
        buffer.consume(buffer.size());
    }

    [[noreturn]] void fail(const QString& text) {
        close();
        throw Failure(text);
    }
    [[noreturn]] void fail(const char* text) { fail(QString::fromUtf8(text)); }

    // Whether the connection an earlier reply left open can carry a request to `target`. A
    // service commonly closes an idle connection after a few seconds: a look that doesn't
    // wait finds its end of stream (or stray bytes, which belong to no request) before
    // anything is sent on it.
    bool keptOpenFor(const HttpTarget& target) {
        if (!socket.is_open() || connHost != target.host || connPort != target.port ||
            buffer.size() > 0) {
            close();
            return false;
        }
        error_code ec;
        char probe = 0;
        socket.non_blocking(true, ec);
        if (!ec) {
            socket.receive(net::buffer(&probe, 1), tcp::socket::message_peek, ec);
        }
        error_code ignored;
        socket.non_blocking(false, ignored);
        if (ec == net::error::would_block) {
            return true;
        }
        close();
        return false;
    }

    void connect(const HttpTarget& target, const HttpPace& pace) {
        close();
        const int limit = connectTimeout > 0 ? connectTimeout : limits.connectMs;
        const auto expiry =
            std::min(HttpPace::Clock::now() + std::chrono::milliseconds(limit), pace.deadline());
        std::size_t unused = 0;
        const std::string host(target.host.constData(), std::size_t(target.host.size()));
        error_code ec;
        tcp::resolver::results_type endpoints;
        // A numeric host needs no name lookup; the resolver would hand it to its own thread,
        // a round trip between threads on every new connection (every POST).
        const net::ip::address literal = net::ip::make_address(host, ec);
        if (!ec) {
            endpoints = tcp::resolver::results_type::create(tcp::endpoint(literal, target.port),
                                                            host, std::to_string(target.port));
        } else {
            ec = runUntil(
                ioc, expiry,
                [&](auto done) {
                    resolver.async_resolve(
                        host, std::to_string(target.port),
                        [&endpoints, done](error_code e, tcp::resolver::results_type r) {
                            endpoints = std::move(r);
                            done(e, 0);
                        });
                },
                [&] { resolver.cancel(); }, unused);
            if (ec) {
                fail(ec == net::error::timed_out ? kTimedOut : kConnectFailed);
            }
        }
        ec = runUntil(
            ioc, expiry,
            [&](auto done) {
                net::async_connect(socket, endpoints,
                                   [done](error_code e, const tcp::endpoint&) { done(e, 0); });
            },
            [&] {
                error_code ignored;
                socket.close(ignored);
            },
            unused);
        if (ec) {
            fail(ec == net::error::timed_out ? kTimedOut : kConnectFailed);
        }
        error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        connHost = target.host;
        connPort = target.port;
    }

    // The head and the small parts of the body go out gathered, up to kPiece bytes a write,
    // so a small request is one write (one segment for the service to read) rather than one
    // per part. Whole pieces of a large file go out straight from where they were read.
    error_code sendRequest(PacedSocket& stream, const QByteArray& head, const MultipartBody* body) {
        if (!body) {
            return stream.write(head.constData(), std::size_t(head.size()));
        }
        std::vector<char> pending(kPiece);
        std::size_t used = 0;
        error_code ec;
        const auto put = [&](const char* data, std::size_t size) {
            if (ec) {
                return;
            }
            if (used + size > kPiece && used > 0) {
                ec = stream.write(pending.data(), used);
                used = 0;
                if (ec) {
                    return;
                }
            }
            if (size >= kPiece) {
                ec = stream.write(data, size);
                return;
            }
            std::copy_n(data, size, pending.data() + used);
            used += size;
        };
        put(head.constData(), std::size_t(head.size()));
        body->writeTo(put);
        if (!ec && used > 0) {
            ec = stream.write(pending.data(), used);
        }
        return ec;
    }

    // Turns a read's error into the failure it means. Nothing at all back on a kept-open
    // connection is the connection found dead after sending.
    [[noreturn]] void failRead(const error_code& ec, const PacedSocket& stream, bool reused) {
        if (ec == net::error::timed_out) {
            fail(kTimedOut);
        }
        if (ec == http::error::body_limit) {
            fail(kTooLarge);
        }
        if (stream.received() == 0) {
            if (reused) {
                close();
                throw StaleConnection{};
            }
            fail(kClosedEarly);
        }
        const bool cut = !isParseError(ec) || ec == http::error::partial_message ||
                         ec == http::error::end_of_stream;
        fail(cut ? kIncomplete : kBadReply);
    }

    // Reads up to the end of the status line, which is kept as it came for failure texts.
    QByteArray readStatusLine(PacedSocket& stream, bool reused) {
        for (;;) {
            const auto data = buffer.cdata();
            const std::string_view seen(static_cast<const char*>(data.data()), data.size());
            const std::size_t end = seen.find("\r\n");
            if (end != std::string_view::npos) {
                QByteArray line(seen.data(), qsizetype(end));
                if (lacksReason(seen.substr(0, end))) {
                    insertBlankAt(end);
                }
                return line;
            }
            if (seen.size() > kMaxStatusLine) {
                fail(kBadReply);
            }
            error_code ec;
            const std::size_t room = std::min(kPiece, buffer.max_size() - buffer.size());
            buffer.commit(stream.read_some(buffer.prepare(room), ec));
            if (ec == net::error::eof) {
                ec = seen.empty() ? http::error::end_of_stream : http::error::partial_message;
            }
            if (ec) {
                failRead(ec, stream, reused);
            }
        }
    }

    void insertBlankAt(std::size_t at) {
        if (buffer.size() >= buffer.max_size()) {
            fail(kBadReply);
        }
        const auto data = buffer.cdata();
        const std::string whole(static_cast<const char*>(data.data()), data.size());
        buffer.consume(buffer.size());
        auto space = static_cast<char*>(buffer.prepare(whole.size() + 1).data());
        std::copy_n(whole.data(), at, space);
        space[at] = ' ';
        std::copy_n(whole.data() + at, whole.size() - at, space + at + 1);
        buffer.commit(whole.size() + 1);
    }

    void receive(PacedSocket& stream, HttpPace& pace, const HttpTarget& target, bool http11,
                 const Request& request, bool reused) {
        std::vector<char> piece(kPiece);
        for (;;) {
            const QByteArray statusLine = readStatusLine(stream, reused);
            Parser parser;
            parser.header_limit(kHeadLimit);
            parser.body_limit(boost::none);
            error_code ec =
                guardedRead([&](error_code& e) { http::read_header(stream, buffer, parser, e); });
            if (ec) {
                failRead(ec, stream, reused);
            }
            const auto& reply = parser.get();
            for (const auto& field : reply) {
                if (namedCookieHeader(field.name_string())) {
                    const auto value = field.value();
                    cookies.store(QByteArray(value.data(), qsizetype(value.size())), target.host,
                                  target.path());
                }
            }
            const unsigned status = reply.result_int();
            if (status == 100) {
                continue;
            }
            const QString statusText = fromWin1252(statusLine);
            if (status >= 300 && status <= 399 && status != 304) {
                fail(statusText);
            }
            if (reply.find(http::field::location) != reply.end()) {
                fail(status >= 200 && status <= 299 ? QString::fromUtf8(kRedirect) : statusText);
            }
            if (status < 200 || status > 299) {
                fail(statusText);
            }
            // A length over the limit fails before any of the body is taken.
            const auto length = parser.content_length();
            if (length && *length > request.maxBody) {
                fail(kTooLarge);
            }
            parser.body_limit(request.maxBody);
            if (request.streamed) {
                pace.streamAtLeast(limits.progressBytes, limits.progressWindowMs);
            }
            while (!parser.is_done()) {
                parser.get().body().data = piece.data();
                parser.get().body().size = piece.size();
                ec =
                    guardedRead([&](error_code& e) { http::read_some(stream, buffer, parser, e); });
                if (ec == http::error::need_buffer) {
                    ec = {};
                }
                if (ec) {
                    failRead(ec, stream, reused);
                }
                const std::size_t got = piece.size() - parser.get().body().size;
                if (got > 0) {
                    request.deliver(piece.data(), got);
                }
            }
            const auto connection = reply[http::field::connection];
            const bool keep =
                http11 ? !hasToken(connection, "close") : hasToken(connection, "keep-alive");
            if (!keep || parser.need_eof()) {
                close();
            }
            return;
        }
    }

    void once(const HttpTarget& target, const QByteArray& head, const Request& request,
              bool reused) {
        const bool isPost = request.body != nullptr;
        HttpPace pace(readTimeout > 0 ? readTimeout : limits.idleMs);
        pace.boundFor(limits.replyMs);
        if (!reused) {
            connect(target, pace);
        }
        // A POST's body may be a large file: it goes out at the link's pace, and the reply's
        // deadline starts once it is out.
        if (isPost) {
            pace.streamAtLeast(limits.progressBytes, limits.progressWindowMs);
        }
        PacedSocket stream(ioc, socket, pace);
        const error_code ec = sendRequest(stream, head, request.body);
        if (ec == net::error::timed_out) {
            fail(kTimedOut);
        }
        if (ec) {
            if (reused) {
                close();
                throw StaleConnection{};
            }
            fail(kSendFailed);
        }
        if (isPost) {
            pace.boundFor(limits.replyMs);
        }
        receive(stream, pace, target, !isPost, request, reused);
    }

    void exchange(const QString& address, const Request& request) {
        const HttpTarget target = parseAddress(address);
        const bool isPost = request.body != nullptr;
        const QByteArray head = requestHead(
            request.method, target, isPost ? "1.0" : "1.1",
            isPost ? postHeaders(request.body->boundary(), request.body->size()) : QByteArray(),
            cookies.headerFor(target.host, target.path()));
        try {
            if (isPost) {
                close();
            }
            for (int attempt = 0;; ++attempt) {
                try {
                    once(target, head, request, keptOpenFor(target));
                    return;
                } catch (const StaleConnection&) {
                    if (attempt > 0 || request.resend == Resend::Never) {
                        fail(kClosedEarly);
                    }
                }
            }
        } catch (...) {
            close();
            throw;
        }
    }
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {}
HttpClient::~HttpClient() = default;

QByteArray HttpClient::get(const QString& address, Resend resend) {
    QByteArray body;
    impl_->exchange(
        address, {"GET", nullptr, resend, std::uint64_t(impl_->limits.maxTextReply), false,
                  [&](const char* data, std::size_t size) { body.append(data, qsizetype(size)); }});
    return body;
}

QByteArray HttpClient::post(const QString& address, const MultipartBody& body) {
    QByteArray reply;
    impl_->exchange(
        address,
        {"POST", &body, Resend::Never, std::uint64_t(impl_->limits.maxTextReply), false,
         [&](const char* data, std::size_t size) { reply.append(data, qsizetype(size)); }});
    return reply;
}

void HttpClient::getInto(const QString& address, ByteSink& sink, qint64 maxBytes) {
    impl_->exchange(address, {"GET", nullptr, Resend::IfConnectionDied,
                              std::uint64_t(std::max<qint64>(maxBytes, 0)), true,
                              [&](const char* data, std::size_t size) { sink.write(data, size); }});
}

void HttpClient::clearCredentials() {
    // No user name or password is ever set on a request, so there is nothing to clear.
}

void HttpClient::setReadTimeout(int ms) {
    impl_->readTimeout = ms > 0 ? ms : 0;
}

void HttpClient::setConnectTimeout(int ms) {
    impl_->connectTimeout = ms > 0 ? ms : 0;
}

int HttpClient::readTimeout() const {
    return impl_->readTimeout;
}

int HttpClient::connectTimeout() const {
    return impl_->connectTimeout;
}

void HttpClient::setLimits(const HttpLimits& limits) {
    impl_->limits = limits;
}

const HttpLimits& HttpClient::limits() const {
    return impl_->limits;
}

int HttpClient::cookieCount() const {
    return impl_->cookies.count();
}

void HttpClient::adoptSession(const HttpClient& other) {
    impl_->cookies = other.impl_->cookies;
    impl_->limits = other.impl_->limits;
    impl_->readTimeout = other.impl_->readTimeout;
    impl_->connectTimeout = other.impl_->connectTimeout;
}
