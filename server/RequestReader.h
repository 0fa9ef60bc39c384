#pragma once

#include "Exchange.h"
#include "Service.h"

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// A head (request line and fields) larger than this is refused; so is a chunked body's
// trailer, or one chunk line.
inline constexpr std::size_t kMaxHead = 64 * 1024;

struct ReaderLimits {
    // Each head must arrive whole within this: a new connection's first one from its
    // opening, a kept connection's next one from its first byte.
    std::chrono::seconds headTimeout{10};
    // The longest wait for the first byte of a kept connection's next request, and for each
    // piece of a body.
    std::chrono::seconds idleTimeout{30};
    // A body must bring at least rate × window bytes in each window, or it is cut.
    std::uint64_t bodyMinRate = 1024;  // bytes a second
    std::chrono::seconds bodyRateWindow{30};
    std::filesystem::path tempDir;  // large bodies are kept here while they are handled
};

// What came in on the connection.
struct IncomingRequest {
    enum class Outcome {
        Request,        // a whole request for the service
        Reply,          // answered from the head; no body to skip, the connection may stay
        ReplyAndClose,  // answered from the head or the framing; then the connection ends
        Closed,         // the peer left, stalled or was taken back: nothing to answer
    };
    Outcome outcome = Outcome::Closed;
    ServiceRequest request;  // its body lives until the next read
    ServiceReply reply;      // for Reply and ReplyAndClose
    unsigned version = 11;
    bool keepAlive = false;
};

// Hooks into the connection's life between requests; the last two are false when the
// connection was taken back meanwhile.
struct IdleWatch {
    std::function<void()> idle;        // a kept connection starts waiting for its next request
    std::function<bool()> heading;     // a kept connection's next head has begun
    std::function<bool()> headed;      // the head is whole
    std::function<void()> arrived;     // a piece of a head came
    std::function<bool()> bodyBegins;  // an admitted body is read from now on
    std::function<void(std::uint64_t)> bodyCame;  // bytes of it so far
    std::function<bool()> bodyEnds;               // it was read, whole or not
};

// The read step of a connection: one request at a time, every read under a deadline, every
// size bounded. The head is judged (`admit`) before any of its body is read.
class RequestReader {
  public:
    using Admit = std::function<Admission(const ServiceRequest&)>;

    RequestReader(boost::asio::io_context& ioc, boost::beast::tcp_stream& stream, std::string peer,
                  ReaderLimits limits);
    ~RequestReader();
    RequestReader(const RequestReader&) = delete;
    RequestReader& operator=(const RequestReader&) = delete;

    IncomingRequest next(const Admit& admit, const IdleWatch& watch);

  private:
    using HeadParser = boost::beast::http::request_parser<boost::beast::http::empty_body>;
    class BodyFile;

    // False (with the outcome set) when no whole head came.
    bool readHead(IncomingRequest& in, const IdleWatch& watch, std::size_t& headSize,
                  std::chrono::steady_clock::time_point& deadline);
    void readBody(IncomingRequest& in, HeadParser& head, std::uint64_t limit,
                  std::chrono::steady_clock::time_point overall);
    // The longest a body of `length` bytes may take: its length at the least rate, and a
    // rate window more.
    std::chrono::seconds bodyTime(std::uint64_t length) const;
    // Reads the body; `hold` (may be null) hears of every piece, and a piece it has no room
    // for ends the read with `verdict` set.
    template <class Parser>
    boost::beast::error_code readInto(Parser& parser, boost::beast::flat_buffer& buffer,
                                      std::chrono::steady_clock::time_point overall,
                                      BodyRoom::Hold* hold, bool onDisk,
                                      BodyRoom::Verdict& verdict);

    boost::asio::io_context& ioc_;
    boost::beast::tcp_stream& stream_;
    const IdleWatch* watch_ = nullptr;  // the one next() was given
    std::string peer_;
    ReaderLimits limits_;
    std::chrono::steady_clock::time_point started_;
    bool kept_ = false;
    std::string raw_;  // bytes read but not yet used: a pipelined request's head included
    std::string bodyText_;
    std::unique_ptr<BodyFile> bodyFile_;
};
