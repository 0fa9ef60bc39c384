#include "service/HttpClient.h"

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <cctype>
#include <chrono>
#include <functional>
#include <string_view>
#include <vector>

#include "core/Failure.h"
#include "core/Win1252.h"
#include "service/HttpCookies.h"
#include "service/HttpWire.h"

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
const char* const kSendFailed = "Não foi possível enviar a requisição.";
const char* const kRedirect = "O servidor pediu um redirecionamento, que não é seguido.";

constexpr std::size_t kPiece = 64 * 1024;
constexpr std::size_t kMaxStatusLine = 8 * 1024;

using Deliver = std::function<void(const char*, std::size_t)>;
using Parser = http::response_parser<http::buffer_body>;

// A kept-open connection that the server had already closed when we reused it, found before
// any reply byte: the request can go again on a new connection.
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

}  // namespace

struct HttpClient::Impl {
    net::io_context ioc;
    tcp::socket socket{ioc};
    tcp::resolver resolver{ioc};
    bool open = false;
    QByteArray connHost;
    quint16 connPort = 0;
    boost::beast::flat_buffer buffer;
    int readTimeout = 0;
    int connectTimeout = 0;
    HttpCookies cookies;

    // Per exchange: whether it went on a kept-open connection, and whether a reply byte came.
    bool reused = false;
    bool gotByte = false;
    bool needMore = false;
    bool endOfStream = false;

    // Runs one asynchronous operation on this thread, at most `ms` milliseconds (0: no
    // limit). Returns its error, or timed_out after cancelling it.
    template <class Start, class Cancel>
    error_code run(std::chrono::steady_clock::time_point deadline, bool limited, Start&& start,
                   Cancel&& cancel, std::size_t& transferred) {
        bool done = false;
        error_code result;
        ioc.restart();
        start([&](error_code ec, std::size_t n) {
            done = true;
            result = ec;
            transferred = n;
        });
        if (limited) {
            while (!done && ioc.run_one_until(deadline) > 0) {
            }
        } else {
            while (!done && ioc.run_one() > 0) {
            }
        }
        if (!done) {
            cancel();
            while (!done && ioc.run_one() > 0) {
            }
            return net::error::timed_out;
        }
        return result;
    }

    static std::chrono::steady_clock::time_point after(int ms) {
        return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    }

    void close() {
        if (socket.is_open()) {
            error_code ignored;
            socket.shutdown(tcp::socket::shutdown_both, ignored);
            socket.close(ignored);
        }
        open = false;
        buffer.consume(buffer.size());
    }

    [[noreturn]] void fail(const QString& text) {
        close();
        throw Failure(text);
    }
    [[noreturn]] void fail(const char* text) { fail(QString::fromUtf8(text)); }

    void connect(const HttpTarget& target) {
        close();
        const auto deadline = after(connectTimeout);
        const bool limited = connectTimeout > 0;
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
            ec = run(
                deadline, limited,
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
        ec = run(
            deadline, limited,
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
        open = true;
        connHost = target.host;
        connPort = target.port;
    }

    void writeAll(const char* data, std::size_t size) {
        // A peer that stops taking data counts against the read time-out, piece by piece.
        while (size > 0) {
            const std::size_t piece = std::min(size, kPiece);
            std::size_t written = 0;
            const error_code ec = run(
                after(readTimeout), readTimeout > 0,
                [&](auto done) { net::async_write(socket, net::buffer(data, piece), done); },
                [&] { socket.cancel(); }, written);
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
            data += piece;
            size -= piece;
        }
    }

    // The head and the small parts of the body go out gathered, up to kPiece bytes a write,
    // so a small request is one write (one segment for the service to read) rather than one
    // per part. Whole pieces of a large file go out straight from where they were read.
    void sendRequest(const QByteArray& head, const MultipartBody* body) {
        if (!body) {
            writeAll(head.constData(), std::size_t(head.size()));
            return;
        }
        std::vector<char> pending(kPiece);
        std::size_t used = 0;
        const auto put = [&](const char* data, std::size_t size) {
            if (used + size > kPiece && used > 0) {
                writeAll(pending.data(), used);
                used = 0;
            }
            if (size >= kPiece) {
                writeAll(data, size);
                return;
            }
            std::copy_n(data, size, pending.data() + used);
            used += size;
        };
        put(head.constData(), std::size_t(head.size()));
        body->writeTo(put);
        if (used > 0) {
            writeAll(pending.data(), used);
        }
    }

    // Reads what the peer has sent next, waiting at most the read time-out for it. Returns 0
    // at the end of the stream.
    std::size_t readMore() {
        std::size_t n = 0;
        const auto space = buffer.prepare(kPiece);
        const error_code ec = run(
            after(readTimeout), readTimeout > 0,
            [&](auto done) { socket.async_read_some(space, done); }, [&] { socket.cancel(); }, n);
        if (!ec) {
            buffer.commit(n);
            gotByte = gotByte || n > 0;
            return n;
        }
        if (ec == net::error::timed_out) {
            fail(kTimedOut);
        }
        if (!gotByte && reused) {
            close();
            throw StaleConnection{};
        }
        if (ec == net::error::eof) {
            return 0;
        }
        fail(gotByte ? kIncomplete : kClosedEarly);
    }

    QByteArray readStatusLine() {
        for (;;) {
            const auto data = buffer.cdata();
            const std::string_view seen(static_cast<const char*>(data.data()), data.size());
            const std::size_t end = seen.find("\r\n");
            if (end != std::string_view::npos) {
                return QByteArray(seen.data(), qsizetype(end));
            }
            if (seen.size() > kMaxStatusLine) {
                fail(kBadReply);
            }
            if (readMore() == 0) {
                fail(seen.empty() ? kClosedEarly : kIncomplete);
            }
        }
    }

    // Moves the parser on by one element, reading from the connection when it needs more.
    void advance(Parser& parser, char* piece, const Deliver& deliver) {
        if (buffer.size() > 0 && !needMore) {
            parser.get().body().data = piece;
            parser.get().body().size = kPiece;
            error_code ec;
            const std::size_t used = parser.put(buffer.data(), ec);
            buffer.consume(used);
            const std::size_t got = kPiece - parser.get().body().size;
            if (got > 0 && deliver) {
                deliver(piece, got);
            }
            if (ec == http::error::need_more) {
                needMore = true;
            } else if (ec && ec != http::error::need_buffer) {
                fail(kBadReply);
            }
            return;
        }
        needMore = false;
        if (readMore() == 0) {
            error_code ec;
            parser.put_eof(ec);
            // A body cut short of its length or its last chunk is a failure: keeping it
            // would store a damaged file as if whole.
            if (ec) {
                fail(kIncomplete);
            }
            endOfStream = true;
        }
    }

    void receive(const HttpTarget& target, bool http11, const Deliver& deliver) {
        std::vector<char> piece(kPiece);
        for (;;) {
            const QByteArray statusLine = readStatusLine();
            Parser parser;
            parser.body_limit(boost::none);
            parser.header_limit(64 * 1024);
            needMore = false;
            endOfStream = false;
            while (!parser.is_header_done()) {
                if (endOfStream) {
                    fail(kIncomplete);
                }
                advance(parser, piece.data(), nullptr);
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
            while (!parser.is_done()) {
                advance(parser, piece.data(), deliver);
            }
            const auto connection = reply[http::field::connection];
            const bool keep =
                http11 ? !hasToken(connection, "close") : hasToken(connection, "keep-alive");
            if (!keep || endOfStream) {
                close();
            }
            return;
        }
    }

    void exchange(const char* method, const QString& address, const MultipartBody* body,
                  const Deliver& deliver) {
        const HttpTarget target = parseAddress(address);
        const bool isPost = body != nullptr;
        const QByteArray head =
            requestHead(method, target, isPost ? "1.0" : "1.1",
                        isPost ? postHeaders(body->boundary(), body->size()) : QByteArray(),
                        cookies.headerFor(target.host, target.path()));
        try {
            if (isPost) {
                close();
            }
            for (int attempt = 0;; ++attempt) {
                // Leftover bytes on a kept connection belong to no request: start afresh.
                reused = open && connHost == target.host && connPort == target.port &&
                         buffer.size() == 0;
                gotByte = false;
                try {
                    if (!reused) {
                        connect(target);
                    }
                    sendRequest(head, body);
                    receive(target, !isPost, deliver);
                    return;
                } catch (const StaleConnection&) {
                    // Only a GET on a reused connection gets here, and nothing of its reply
                    // has arrived: sending it once more on a new connection is safe.
                    if (attempt > 0) {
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

QByteArray HttpClient::get(const QString& address) {
    QByteArray body;
    impl_->exchange("GET", address, nullptr, [&](const char* data, std::size_t size) {
        body.append(data, qsizetype(size));
    });
    return body;
}

QByteArray HttpClient::post(const QString& address, const MultipartBody& body) {
    QByteArray reply;
    impl_->exchange("POST", address, &body, [&](const char* data, std::size_t size) {
        reply.append(data, qsizetype(size));
    });
    return reply;
}

void HttpClient::getInto(const QString& address, ByteSink& sink) {
    impl_->exchange("GET", address, nullptr,
                    [&](const char* data, std::size_t size) { sink.write(data, size); });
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

int HttpClient::cookieCount() const {
    return impl_->cookies.count();
}
