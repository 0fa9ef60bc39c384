#include "HttpServer.h"

#include "Messages.h"
#include "RequestHead.h"

#include <boost/asio/post.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t kMaxHead = 64 * 1024;
constexpr std::uint64_t kMemoryBodyLimit = 16 * 1024 * 1024;  // larger bodies go to a file
constexpr std::size_t kMaxConnections = 128;
// Between requests a client may keep its connection for a long while (a user reading the
// window); a head, once begun, must arrive within the same span.
constexpr auto kIdle = 15min;
constexpr auto kTransfer = 30min;

// A temporary body file, mapped for reading, removed on scope exit.
class MappedFile {
  public:
    explicit MappedFile(std::filesystem::path path) : path_(std::move(path)) {}
    ~MappedFile() {
        if (data_ != nullptr) {
            ::munmap(data_, size_);
        }
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    bool map() {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        const off_t size = ::lseek(fd, 0, SEEK_END);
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

}  // namespace

struct HttpServer::Connection {
    net::io_context ioc;
    beast::tcp_stream stream{ioc};
    std::atomic<bool> finished{false};
    std::atomic<bool> stopping{false};

    // Runs one asynchronous operation to its end, or to the deadline.
    template <class Initiate>
    beast::error_code wait(std::chrono::seconds limit, Initiate&& initiate) {
        stream.expires_after(limit);
        beast::error_code result = net::error::would_block;
        initiate([&result](beast::error_code ec, std::size_t) { result = ec; });
        ioc.restart();
        ioc.run();
        return result;
    }

    void close() {
        beast::error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream.socket().close(ignored);
    }
};

namespace {

using Connection = HttpServer::Connection;

// Sends a reply; false when the write failed.
template <class Body>
bool send(Connection& c, http::response<Body>& response) {
    return !c.wait(kTransfer, [&](auto handler) {
        http::async_write(c.stream, response, std::move(handler));
    });
}

// A stored file: Beast writes the head, the bytes follow in large pieces (Beast's own file
// body reads 4 KiB at a time). Each piece has its own deadline.
bool sendFile(Connection& c, const ServiceReply& reply, unsigned version, bool keepAlive, int fd) {
    const off_t size = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, 0, SEEK_SET);
    http::response<http::empty_body> response{http::status::ok, version};
    response.set(http::field::content_type, reply.contentType);
    response.content_length(static_cast<std::uint64_t>(size));
    response.keep_alive(keepAlive);
    http::response_serializer<http::empty_body> serializer{response};
    if (c.wait(kIdle, [&](auto handler) {
            http::async_write_header(c.stream, serializer, std::move(handler));
        })) {
        return false;
    }
    std::vector<char> piece(1 << 20);
    off_t left = size;
    while (left > 0) {
        const ssize_t n = ::read(fd, piece.data(), std::min<off_t>(left, off_t(piece.size())));
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return false;  // the file shrank: the connection must end
        }
        if (c.wait(kIdle, [&](auto handler) {
                net::async_write(c.stream, net::buffer(piece.data(), std::size_t(n)),
                                 std::move(handler));
            })) {
            return false;
        }
        left -= n;
    }
    return true;
}

bool sendReply(Connection& c, const ServiceReply& reply, unsigned version, bool keepAlive) {
    if (!reply.file.empty()) {
        const int fd = ::open(reply.file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            const bool sent = sendFile(c, reply, version, keepAlive, fd);
            ::close(fd);
            return sent;
        }
        std::fprintf(stderr, "trevanda-server: stored media file unreadable: %s\n",
                     std::strerror(errno));
        return sendReply(c, textReply(win1252(msg::serverError), 500), version, keepAlive);
    }
    http::response<http::string_body> response{static_cast<http::status>(reply.status), version};
    response.set(http::field::content_type, reply.contentType);
    response.body() = reply.body;
    response.keep_alive(keepAlive);
    response.prepare_payload();
    return send(c, response);
}

// After a reply to a request whose body was left unread: stop sending, then read and drop
// what the client still sends for a moment, so the reply isn't lost to a connection reset.
void lingerClose(Connection& c) {
    beast::error_code ignored;
    c.stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    std::array<char, 64 * 1024> sink{};
    for (int i = 0; i < 256; ++i) {
        const auto ec = c.wait(2s, [&](auto handler) {
            c.stream.async_read_some(net::buffer(sink), std::move(handler));
        });
        if (ec) {
            break;
        }
    }
    c.close();
}

// Serves requests on one connection until it closes, fails, or the server stops.
void serveConnection(Connection& c, Service& service, std::uint64_t maxBody) {
    std::string raw;  // bytes read but not yet used, a pipelined request's head included
    while (!c.stopping) {
        std::size_t headSize = 0;
        auto ec = c.wait(kIdle, [&](auto handler) {
            net::async_read_until(c.stream, net::dynamic_buffer(raw, kMaxHead), "\r\n\r\n",
                                  [&headSize, handler = std::move(handler)](beast::error_code e,
                                                                            std::size_t n) mutable {
                                      headSize = n;
                                      handler(e, n);
                                  });
        });
        if (ec == net::error::not_found) {
            sendReply(c, Service::badRequest(msg::badRequest), 11, false);
            lingerClose(c);
            return;
        }
        if (ec) {
            return;  // closed, idle too long, or stopping
        }
        const auto head = rewriteRequestHead(std::string_view(raw).substr(0, headSize));
        if (!head) {
            sendReply(c, Service::badRequest(msg::badRequest), 11, false);
            lingerClose(c);
            return;
        }
        // Beast reads no more than the buffer's spare capacity at a time: room for large reads.
        beast::flat_buffer buffer;
        buffer.reserve(256 * 1024);
        {
            const std::string rest = raw.substr(headSize);
            const std::string both = head->forParser + rest;
            const auto space = buffer.prepare(both.size());
            net::buffer_copy(space, net::buffer(both));
            buffer.commit(both.size());
            raw.clear();
        }
        http::request_parser<http::empty_body> headerParser;
        headerParser.header_limit(kMaxHead);
        headerParser.body_limit(maxBody);
        ec = c.wait(kIdle, [&](auto handler) {
            http::async_read_header(c.stream, buffer, headerParser, std::move(handler));
        });
        if (ec) {
            // Beast refuses a declared length past the limit while reading the header.
            sendReply(c,
                      ec == http::error::body_limit ? Service::tooLarge()
                                                    : Service::badRequest(msg::badRequest),
                      11, false);
            lingerClose(c);
            return;
        }
        const unsigned version = headerParser.get().version();
        const auto length = headerParser.content_length();
        if (length && *length > maxBody) {
            sendReply(c, Service::tooLarge(), version, false);
            lingerClose(c);
            return;
        }

        ServiceRequest request;
        request.method = head->method;
        request.rawTarget = head->rawTarget;
        request.contentType = std::string(headerParser.get()[http::field::content_type]);
        bool keepAlive = headerParser.get().keep_alive();

        std::optional<http::request_parser<http::string_body>> inMemory;
        std::optional<http::request_parser<http::file_body>> onDisk;
        std::optional<MappedFile> bodyFile;
        bool bodyOk = true;
        bool tooLarge = false;
        if (!headerParser.is_done()) {
            if (length && *length <= kMemoryBodyLimit) {
                inMemory.emplace(std::move(headerParser));
                inMemory->body_limit(maxBody);
                ec = c.wait(kTransfer, [&](auto handler) {
                    http::async_read(c.stream, buffer, *inMemory, std::move(handler));
                });
                if (!ec) {
                    request.body = inMemory->get().body();
                }
            } else {
                onDisk.emplace(std::move(headerParser));
                onDisk->body_limit(maxBody);
                bodyFile.emplace(service.storage().tempDir() / (randomFileId() + ".part"));
                onDisk->get().body().open(bodyFile->path().c_str(), beast::file_mode::write, ec);
                if (!ec) {
                    ec = c.wait(kTransfer, [&](auto handler) {
                        http::async_read(c.stream, buffer, *onDisk, std::move(handler));
                    });
                }
                if (!ec) {
                    onDisk->get().body().close();
                    if (bodyFile->map()) {
                        request.body = bodyFile->view();
                    } else {
                        ec = net::error::no_memory;
                    }
                }
            }
            tooLarge = ec == http::error::body_limit;
            bodyOk = !ec;
        }
        if (!bodyOk) {
            if (tooLarge) {
                sendReply(c, Service::tooLarge(), version, false);
                lingerClose(c);
            } else if (ec == http::error::partial_message || ec == net::error::eof ||
                       ec == beast::error::timeout || ec == net::error::operation_aborted) {
                c.close();
            } else {
                sendReply(c, Service::badRequest(msg::badRequest), version, false);
                lingerClose(c);
            }
            return;
        }

        const ServiceReply reply = service.handle(request);
        keepAlive = keepAlive && !c.stopping;
        if (!sendReply(c, reply, version, keepAlive) || !keepAlive) {
            c.close();
            return;
        }
        raw = beast::buffers_to_string(buffer.data());
    }
}

}  // namespace

HttpServer::HttpServer(Service& service, std::uint64_t maxBody)
    : service_(service), maxBody_(maxBody), acceptor_(ioc_) {}

HttpServer::~HttpServer() {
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
    auto connection = std::make_shared<Connection>();
    acceptor_.async_accept(
        connection->ioc, [this, connection](beast::error_code ec, tcp::socket socket) {
            if (ec) {
                if (!stopping_ && ec != net::error::operation_aborted) {
                    acceptNext();
                }
                return;
            }
            reapFinished();
            {
                std::lock_guard lock(mutex_);
                if (running_.size() >= kMaxConnections || stopping_) {
                    beast::error_code ignored;
                    socket.close(ignored);
                } else {
                    connection->stream.socket() = std::move(socket);
                    Connection* c = connection.get();
                    running_.push_back({connection, std::thread([this, c] {
                                            serveConnection(*c, service_, maxBody_);
                                            c->close();
                                            c->finished = true;
                                        })});
                }
            }
            acceptNext();
        });
}

void HttpServer::reapFinished() {
    std::list<Running> done;
    {
        std::lock_guard lock(mutex_);
        for (auto it = running_.begin(); it != running_.end();) {
            if (it->connection->finished) {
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
        Connection* c = r.connection.get();
        c->stopping = true;
        net::post(c->ioc, [c] { c->close(); });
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
        Connection* c = r.connection.get();
        c->stopping = true;
        net::post(c->ioc, [c] { c->close(); });
    }
}
