#include "net/HttpExchange.h"

#include <algorithm>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <cctype>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "common/Win1252.h"
#include "core/StopRequest.h"
#include "net/HttpConnection.h"
#include "net/HttpCookies.h"
#include "net/HttpFailures.h"
#include "net/HttpPace.h"
#include "net/MultipartBody.h"
#include "net/PacedSocket.h"

namespace net = boost::asio;
namespace http = boost::beast::http;
using boost::system::error_code;

namespace {

constexpr std::size_t kPiece = 64 * 1024;
constexpr std::size_t kMaxStatusLine = 8 * 1024;

using Parser = http::response_parser<http::buffer_body>;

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

// The head and the small parts of the body go out gathered, up to kPiece bytes a write, so a
// small request is one write (one segment for the service to read) rather than one per part.
// Whole pieces of a large file go out straight from where they were read.
error_code sendRequest(PacedSocket& stream, const QByteArray& head, const MultipartBody* body,
                       const std::function<void(qint64)>& progress) {
    if (!body) {
        return stream.write(head.constData(), std::size_t(head.size()));
    }
    std::vector<char> pending(kPiece);
    std::size_t used = 0;
    // Counts the head too; the body's bytes are what is past it.
    qint64 sent = 0;
    error_code ec;
    const auto send = [&](const char* data, std::size_t size) {
        ec = stream.write(data, size);
        sent += qint64(size);
        if (!ec && progress) {
            progress(std::max<qint64>(sent - head.size(), 0));
        }
    };
    const auto put = [&](const char* data, std::size_t size) {
        if (ec) {
            return;
        }
        if (used + size > kPiece && used > 0) {
            send(pending.data(), used);
            used = 0;
            if (ec) {
                return;
            }
        }
        if (size >= kPiece) {
            send(data, size);
            return;
        }
        std::copy_n(data, size, pending.data() + used);
        used += size;
    };
    put(head.constData(), std::size_t(head.size()));
    body->writeTo(put);
    if (!ec && used > 0) {
        send(pending.data(), used);
    }
    return ec;
}

using Kind = HttpFailure::Kind;

[[noreturn]] void failReply(HttpConnection& connection, const char* text) {
    connection.fail(HttpFailure(Kind::Reply, text));
}

// A stop asked for ended a wait: the request is given up, and its connection with it.
[[noreturn]] void stopped(HttpConnection& connection) {
    connection.close();
    throw TransferStopped{};
}

// Turns a read's error into the failure it means.
[[noreturn]] void failRead(HttpConnection& connection, const error_code& ec,
                           const PacedSocket& stream) {
    if (ec == net::error::operation_aborted) {
        stopped(connection);
    }
    if (ec == net::error::timed_out) {
        connection.fail(HttpFailure(Kind::Connection, kHttpTimedOut, connectionReason(ec)));
    }
    if (ec == http::error::body_limit) {
        failReply(connection, kHttpTooLarge);
    }
    if (stream.received() == 0) {
        connection.fail(HttpFailure(Kind::Connection, kHttpClosedEarly, connectionReason(ec)));
    }
    const bool cut =
        !isParseError(ec) || ec == http::error::partial_message || ec == http::error::end_of_stream;
    if (cut) {
        connection.fail(HttpFailure(Kind::Connection, kHttpIncomplete, connectionReason(ec)));
    }
    failReply(connection, kHttpBadReply);
}

}  // namespace

HttpExchange::HttpExchange(HttpConnection& connection, HttpCookies& cookies, const HttpRules& rules)
    : connection_(connection), cookies_(cookies), rules_(rules) {}

// Reads up to the end of the status line, which is kept as it came for failure texts. None:
// nothing at all came back on a kept-open connection, found dead after sending.
std::optional<QByteArray> HttpExchange::readStatusLine(PacedSocket& stream, bool reused) {
    auto& buffer = connection_.buffer();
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
            failReply(connection_, kHttpBadReply);
        }
        error_code ec;
        const std::size_t room = std::min(kPiece, buffer.max_size() - buffer.size());
        buffer.commit(stream.read_some(buffer.prepare(room), ec));
        if (ec == net::error::eof) {
            ec = seen.empty() ? http::error::end_of_stream : http::error::partial_message;
        }
        if (ec && reused && stream.received() == 0 && ec != net::error::timed_out &&
            ec != net::error::operation_aborted) {
            connection_.close();
            return std::nullopt;
        }
        if (ec) {
            failRead(connection_, ec, stream);
        }
    }
}

void HttpExchange::insertBlankAt(std::size_t at) {
    auto& buffer = connection_.buffer();
    if (buffer.size() >= buffer.max_size()) {
        failReply(connection_, kHttpBadReply);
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

HttpExchange::End HttpExchange::receive(PacedSocket& stream, HttpPace& pace,
                                        const HttpTarget& target, bool http11,
                                        const HttpRequest& request, bool reused) {
    auto& buffer = connection_.buffer();
    std::vector<char> piece(kPiece);
    for (;;) {
        const std::optional<QByteArray> statusLine = readStatusLine(stream, reused);
        if (!statusLine) {
            return End::StaleConnection;
        }
        Parser parser;
        parser.header_limit(kHttpHeadLimit);
        parser.body_limit(boost::none);
        error_code ec =
            guardedRead([&](error_code& e) { http::read_header(stream, buffer, parser, e); });
        if (ec) {
            failRead(connection_, ec, stream);
        }
        const auto& reply = parser.get();
        for (const auto& field : reply) {
            if (namedCookieHeader(field.name_string())) {
                const auto value = field.value();
                cookies_.store(QByteArray(value.data(), qsizetype(value.size())), target.host,
                               target.path());
            }
        }
        const unsigned status = reply.result_int();
        if (status == 100) {
            continue;
        }
        const HttpFailure refused(Kind::Status, fromWin1252(*statusLine), {}, int(status));
        if (status >= 300 && status <= 399 && status != 304) {
            connection_.fail(refused);
        }
        if (reply.find(http::field::location) != reply.end()) {
            if (status >= 200 && status <= 299) {
                failReply(connection_, kHttpRedirect);
            }
            connection_.fail(refused);
        }
        if (status < 200 || status > 299) {
            connection_.fail(refused);
        }
        // A length over the limit fails before any of the body is taken.
        const auto length = parser.content_length();
        if (length && *length > request.maxBody) {
            failReply(connection_, kHttpTooLarge);
        }
        parser.body_limit(request.maxBody);
        if (request.streamed) {
            pace.streamAtLeast(rules_.limits.progressBytes, rules_.limits.progressWindowMs);
        }
        qint64 delivered = 0;
        while (!parser.is_done()) {
            parser.get().body().data = piece.data();
            parser.get().body().size = piece.size();
            ec = guardedRead([&](error_code& e) { http::read_some(stream, buffer, parser, e); });
            if (ec == http::error::need_buffer) {
                ec = {};
            }
            if (ec) {
                failRead(connection_, ec, stream);
            }
            const std::size_t got = piece.size() - parser.get().body().size;
            if (got > 0) {
                request.deliver(piece.data(), got);
                delivered += qint64(got);
                if (request.progress) {
                    request.progress(delivered);
                }
            }
        }
        const auto connection = reply[http::field::connection];
        const bool keep =
            http11 ? !hasToken(connection, "close") : hasToken(connection, "keep-alive");
        if (!keep || parser.need_eof()) {
            connection_.close();
        }
        return End::Done;
    }
}

// A service may answer from the request's head and stop reading its body (a body over its
// limit gets a 413 so): the send then fails, but the answer may be in already, and it says more
// than the broken send. False when none came within kEarlyAnswerMs; an answer that came is
// thrown as the failure it is, or taken as the reply.
bool HttpExchange::answeredEarly(PacedSocket& stream, HttpPace& pace, const HttpTarget& target,
                                 const HttpRequest& request) {
    pace.boundFor(kEarlyAnswerMs);
    try {
        receive(stream, pace, target, false, request, false);
    } catch (const HttpFailure& failure) {
        if (failure.kind() == Kind::Connection) {
            return false;
        }
        throw;
    }
    connection_.close();
    return true;
}

HttpExchange::End HttpExchange::run(const HttpTarget& target, const QByteArray& head,
                                    const HttpRequest& request, bool reused) {
    const bool isPost = request.body != nullptr;
    const HttpLimits& limits = rules_.limits;
    HttpPace pace(rules_.readTimeoutMs > 0 ? rules_.readTimeoutMs : limits.idleMs);
    pace.watch(rules_.stop, isPost);
    pace.boundFor(limits.replyMs);
    if (!reused) {
        connection_.open(
            target, rules_.connectTimeoutMs > 0 ? rules_.connectTimeoutMs : limits.connectMs, pace);
    }
    // A POST's body may be a large file: it goes out at the link's pace, and the reply's
    // deadline starts once it is out.
    if (isPost) {
        pace.streamAtLeast(limits.progressBytes, limits.progressWindowMs);
    }
    PacedSocket stream(connection_.context(), connection_.socket(), pace);
    const error_code ec = sendRequest(stream, head, request.body, request.progress);
    if (ec == net::error::operation_aborted) {
        stopped(connection_);
    }
    if (ec == net::error::timed_out) {
        connection_.fail(HttpFailure(Kind::Connection, kHttpTimedOut, connectionReason(ec)));
    }
    if (ec) {
        if (reused) {
            connection_.close();
            return End::StaleConnection;
        }
        if (isPost && answeredEarly(stream, pace, target, request)) {
            return End::Done;
        }
        connection_.fail(HttpFailure(Kind::Connection, kHttpSendFailed, connectionReason(ec)));
    }
    if (isPost) {
        pace.boundFor(limits.replyMs);
    }
    return receive(stream, pace, target, !isPost, request, reused);
}
