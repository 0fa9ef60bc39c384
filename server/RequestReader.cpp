/*
 * Takes HTTP requests off one connection, one for each call of next(). Bytes gather in raw_ until
 * a whole head is there; the head is rewritten, parsed and shown to admit, and a body, if there is
 * one, is then read into memory or a mapped temporary file. Bytes past the end of a request stay
 * in raw_, and the following call starts with them. The body is kept in bodyText_ or bodyFile_,
 * which the next call empties, so the caller must be done with one request before asking for
 * another.
 */
#include "RequestReader.h"

#include "Deadline.h"
#include "Messages.h"
#include "RequestHead.h"
#include "Storage.h"
#include "TransferCoding.h"

#include <boost/asio/completion_condition.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/file_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Clock = std::chrono::steady_clock;

namespace {
// Bodies up to this size are read into memory; larger ones, and chunked ones, into a file.
constexpr std::uint64_t kMemoryBody = 1024 * 1024;

// Takes `in` by value: the caller moves its request in and gets it back with the reply set.
// `close` must be true whenever bytes of the refused request may still come, as they would be read
// as the next head.
IncomingRequest answer(IncomingRequest in, ServiceReply reply, bool close) {
    in.outcome = close ? IncomingRequest::Outcome::ReplyAndClose : IncomingRequest::Outcome::Reply;
    in.reply = std::move(reply);
    in.request.hold.reset();  // a refused body holds no room
    return in;
}
}  // namespace

// A body file in the temporary folder, mapped for reading, removed with this object.
class RequestReader::BodyFile {
  public:
    explicit BodyFile(std::filesystem::path path) : path_(std::move(path)) {}
    ~BodyFile() {
        if (data_ != nullptr) {
            ::munmap(data_, size_);
        }
        // A destructor must not throw, hence the error_code form; the file may not exist if
        // opening it failed.
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    BodyFile(const BodyFile&) = delete;
    BodyFile& operator=(const BodyFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    bool map() {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        const off_t size = ::lseek(fd, 0, SEEK_END);
        // mmap refuses a length of zero, so an empty file counts as mapped with data_ left null,
        // and view() is then empty. A negative size means that lseek failed.
        if (size <= 0) {
            ::close(fd);
            return size == 0;
        }
        void* data = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        if (data == MAP_FAILED) {
            return false;
        }
        data_ = data;
        size_ = static_cast<std::size_t>(size);
        return true;
    }
    std::string_view view() const {
        return data_ == nullptr ? std::string_view{}
                                : std::string_view(static_cast<const char*>(data_), size_);
    }

  private:
    std::filesystem::path path_;
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

// ioc and stream are kept by reference and must outlive the reader. The first head's time runs
// from here, not from the first call of next().
RequestReader::RequestReader(net::io_context& ioc, beast::tcp_stream& stream, std::string peer,
                             ReaderLimits limits)
    : ioc_(ioc),
      stream_(stream),
      peer_(std::move(peer)),
      limits_(std::move(limits)),
      started_(Clock::now()) {}

// Defined here, where BodyFile is complete: the header only declares it, and a unique_ptr can't
// delete an incomplete type.
RequestReader::~RequestReader() = default;

// Leaves a whole head at the front of raw_ and its length, blank line included, in headSize. `in`
// starts out as Closed, so a plain false means nothing to answer; only an overlong head sets a
// reply.
bool RequestReader::readHead(IncomingRequest& in, const IdleWatch& watch, std::size_t& headSize,
                             Clock::time_point& deadline) {
    auto buffer = net::dynamic_buffer(raw_, kMaxHead);
    // Each head has the head time from its start: a new connection's from its opening, a
    // kept one's from its first byte, a pipelined one's from the end of the request before.
    deadline = started_ + limits_.headTimeout;
    if (kept_) {
        // Pipelined bytes in raw_ mean that the next head has already begun, so there is no idle
        // wait.
        if (raw_.empty()) {
            watch.idle();
            const auto ec =
                runUntil(ioc_, stream_, Clock::now() + limits_.idleTimeout, [&](auto done) {
                    net::async_read(stream_, buffer, net::transfer_at_least(1), std::move(done));
                });
            if (ec) {
                return false;
            }
        }
        if (!watch.heading()) {
            return false;
        }
        deadline = Clock::now() + limits_.headTimeout;
    }
    // Piece by piece, so the connection can tell a head still on its way from a stalled one.
    std::array<char, 4096> piece{};
    std::size_t scanned = 0;
    for (;;) {
        const auto end = raw_.find("\r\n\r\n", scanned);
        if (end != std::string::npos && end + 4 <= kMaxHead) {
            headSize = end + 4;
            break;
        }
        // A full raw_ without an end mark stops here, so the read below has room for at least one
        // byte.
        if (end != std::string::npos || raw_.size() >= kMaxHead) {
            in = answer(std::move(in), Service::badRequest(msg::badRequest), true);
            return false;
        }
        // The four-byte end mark may be split between two pieces, so the next search starts three
        // bytes back: with 100 bytes held, at offset 97.
        scanned = raw_.size() > 3 ? raw_.size() - 3 : 0;
        std::size_t n = 0;
        const auto ec = runUntil(ioc_, stream_, deadline, [&](auto done) {
            stream_.async_read_some(
                net::buffer(piece.data(), std::min(piece.size(), kMaxHead - raw_.size())),
                [&n, done = std::move(done)](beast::error_code e, std::size_t size) mutable {
                    n = size;
                    done(e, size);
                });
        });
        if (ec) {
            return false;
        }
        raw_.append(piece.data(), n);
        watch.arrived();
    }
    return watch.headed();
}

IncomingRequest RequestReader::next(const Admit& admit, const IdleWatch& watch) {
    watch_ = &watch;
    bodyText_.clear();
    bodyFile_.reset();
    IncomingRequest in;
    std::size_t headSize = 0;
    Clock::time_point headDeadline;
    const bool got = readHead(in, watch, headSize, headDeadline);
    kept_ = true;
    if (!got) {
        return in;
    }
    const auto rewritten = rewriteRequestHead(std::string_view(raw_).substr(0, headSize));
    if (!rewritten) {
        return answer(std::move(in), Service::badRequest(msg::badRequest), true);
    }
    HeadParser head;
    // put() gets exactly one head. Unless the body limit is lifted, Beast would judge a
    // Content-Length by its own default here, before admit has named the real limit.
    head.header_limit(kMaxHead);
    head.body_limit(boost::none);  // judged after the head, by what the request is for
    head.eager(false);
    beast::error_code ec;
    head.put(net::buffer(rewritten->forParser), ec);
    if (ec || !head.is_header_done()) {
        return answer(std::move(in), Service::badRequest(msg::badRequest), true);
    }
    // What is left is the start of the body or, without one, of the next request.
    raw_.erase(0, headSize);
    const auto& fields = head.get();
    in.version = fields.version();
    in.keepAlive = fields.keep_alive();
    // Method and target come from the bytes the client sent, since the parser only knows the
    // escaped target.
    in.request.method = rewritten->method;
    in.request.rawTarget = rewritten->rawTarget;
    in.request.contentType = std::string(fields[http::field::content_type]);
    if (const auto length = head.content_length()) {
        in.request.length = *length;
    }
    in.request.peer = peer_;

    // Transfer-Encoding may come on several lines, which are judged together. The views point into
    // the parser's fields, so they must be used before `head` is moved from.
    std::vector<std::string_view> codings;
    const auto [first, last] = fields.equal_range(http::field::transfer_encoding);
    for (auto it = first; it != last; ++it) {
        codings.push_back(it->value());
    }
    const TransferCoding coding = transferCoding(codings);
    // An HTTP/1.0 message has no chunked framing: its body can't be told from the next one.
    if (coding == TransferCoding::Malformed ||
        (coding != TransferCoding::None && in.version < 11)) {
        return answer(std::move(in), Service::badRequest(msg::badRequest), true);
    }
    if (coding == TransferCoding::Unsupported) {
        return answer(std::move(in), textReply(win1252(msg::badTransferCoding), 501), true);
    }

    Admission admission = admit(in.request);
    in.request.hold = std::move(admission.hold);
    if (admission.refusal) {
        // An announced body is still unread and would be taken for the next head, so the refusal
        // ends the connection; without a body it can go on.
        return answer(std::move(in), *admission.refusal, !head.is_done());
    }
    // Only a declared length can be judged here; a chunked body has none and is stopped by the
    // parser's limit set in readBody().
    if (const auto length = head.content_length(); length && *length > admission.bodyLimit) {
        return answer(std::move(in), Service::tooLarge(), true);
    }
    if (head.is_done()) {
        in.outcome = IncomingRequest::Outcome::Request;
        return in;
    }
    // A small body has a short deadline of its own; an upload the time its length takes at
    // the least rate, and a window more.
    const auto overall =
        admission.bodyLimit <= kMemoryBody
            ? headDeadline + limits_.idleTimeout
            : Clock::now() + bodyTime(head.content_length().value_or(admission.bodyLimit));
    if (!watch.bodyBegins()) {
        in.outcome = IncomingRequest::Outcome::Closed;
        return in;
    }
    readBody(in, head, admission.bodyLimit, overall);
    if (!watch.bodyEnds()) {
        in = IncomingRequest{};  // taken back meanwhile: nothing to answer
    }
    return in;
}

// With the default limits, 10 MiB may take 10485760 / 1024 = 10240 s and the 30 s window, 10270 s
// in all. A rate of zero counts as one, so the division holds.
std::chrono::seconds RequestReader::bodyTime(std::uint64_t length) const {
    constexpr std::uint64_t kLongest = 30ULL * 24 * 3600;  // keeps the time point in range
    const std::uint64_t seconds = length / std::max<std::uint64_t>(limits_.bodyMinRate, 1);
    return std::chrono::seconds(std::min(seconds, kLongest)) + limits_.bodyRateWindow;
}

template <class Parser>
beast::error_code RequestReader::readInto(Parser& parser, beast::flat_buffer& buffer,
                                          Clock::time_point overall, BodyRoom::Hold* hold,
                                          bool onDisk, BodyRoom::Verdict& verdict) {
    // Each window must bring its share; a window starts when the one before had its share,
    // so a body that drips is cut by the end of the first window it falls short in.
    const std::uint64_t share = limits_.bodyMinRate * std::uint64_t(limits_.bodyRateWindow.count());
    auto windowEnd = Clock::now() + limits_.bodyRateWindow;
    std::uint64_t got = 0;
    std::uint64_t total = 0;
    verdict = BodyRoom::Verdict::Fits;
    beast::error_code ec;
    while (!ec && !parser.is_done()) {
        // The nearest of three ends cuts this read: that of the whole body, of the wait for one
        // piece, and of the current window.
        const auto deadline = std::min({overall, Clock::now() + limits_.idleTimeout, windowEnd});
        std::size_t n = 0;
        ec = runUntil(ioc_, stream_, deadline, [&](auto done) {
            http::async_read_some(
                stream_, buffer, parser,
                [&n, done = std::move(done)](beast::error_code e, std::size_t size) mutable {
                    n = size;
                    done(e, size);
                });
        });
        got += n;
        total += n;
        watch_->bodyCame(total);
        // Each piece is reported, the last one too. The reason for a refusal travels in `verdict`;
        // the error code only ends the read.
        if (hold != nullptr && n > 0 &&
            (verdict = hold->arrived(total, onDisk)) != BodyRoom::Verdict::Fits) {
            return net::error::no_buffer_space;
        }
        // With the default limits a share is 1024 × 30 = 30720 bytes. Once it has come a new
        // window starts at once and the surplus is dropped, so a fast start buys no credit for
        // later silence.
        if (got >= share) {
            got = 0;
            windowEnd = Clock::now() + limits_.bodyRateWindow;
        }
    }
    return ec;
}

void RequestReader::readBody(IncomingRequest& in, HeadParser& head, std::uint64_t limit,
                             Clock::time_point overall) {
    // Bounded like the head: a chunk line or the trailer past it fails with buffer_overflow
    // rather than growing without end.
    beast::flat_buffer buffer(kMaxHead);
    // Body bytes that came along with the head go to the parser first. They fit, as raw_ never
    // holds more than kMaxHead.
    const auto space = buffer.prepare(raw_.size());
    buffer.commit(net::buffer_copy(space, net::buffer(raw_)));
    raw_.clear();

    beast::error_code ec;
    BodyRoom::Verdict verdict = BodyRoom::Verdict::Fits;
    BodyRoom::Hold* hold = in.request.hold.get();
    // Asked before `head` is moved into the body parser, which takes over the parsed header and
    // carries on from there.
    const auto length = head.content_length();
    if (length && *length <= kMemoryBody) {
        http::request_parser<http::string_body> parser(std::move(head));
        parser.body_limit(limit);
        ec = readInto(parser, buffer, overall, hold, false, verdict);
        if (!ec) {
            // Moved into the reader because the parser ends with this block, while the request's
            // body must last until the next read.
            bodyText_ = std::move(parser.get().body());
            in.request.body = bodyText_;
        }
    } else {
        http::request_parser<http::file_body> parser(std::move(head));
        parser.body_limit(limit);
        // The object exists before its file does, so the file is removed whichever later step
        // fails.
        bodyFile_ = std::make_unique<BodyFile>(limits_.tempDir / (randomFileId() + ".part"));
        parser.get().body().open(bodyFile_->path().c_str(), beast::file_mode::write, ec);
        if (!ec) {
            ec = readInto(parser, buffer, overall, hold, true, verdict);
        }
        if (!ec) {
            parser.get().body().close();
            if (bodyFile_->map()) {
                in.request.body = bodyFile_->view();
            } else {
                ec = net::error::no_memory;
            }
        }
    }
    if (!ec) {
        // Bytes after the body begin a pipelined request; they go back for the next readHead().
        raw_ = beast::buffers_to_string(buffer.data());
        in.outcome = IncomingRequest::Outcome::Request;
        return;
    }
    bodyFile_.reset();
    // Tested before the error code: a piece without room ends as no_buffer_space, which would
    // otherwise reach the bad request answer at the end.
    if (verdict != BodyRoom::Verdict::Fits) {
        in = answer(std::move(in), Service::noRoomFor(verdict), true);
    } else if (ec == http::error::body_limit) {
        in = answer(std::move(in), Service::tooLarge(), true);
    } else if (ec == http::error::partial_message || ec == net::error::eof ||
               ec == beast::error::timeout || ec == net::error::operation_aborted) {
        in.outcome = IncomingRequest::Outcome::Closed;
    } else {
        in = answer(std::move(in), Service::badRequest(msg::badRequest), true);
    }
}
