// The stand-in's read step: the fuzz bytes arrive on a connection as a client sends them
// (heads, Content-Length and chunked bodies, chunk extensions, trailers, pipelined
// requests). The reader must answer, hand over a body within its limit, or close; never
// fault, hang or keep a body file.
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <thread>

#include "RequestReader.h"

namespace {
void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

constexpr std::uint64_t kBodyLimit = 64 * 1024;

// A request whose target holds "refuse" is refused from its head, as the service refuses
// unknown scripts; any other may bring a body up to the limit.
Admission admit(const ServiceRequest& head) {
    Admission admission;
    admission.bodyLimit = kBodyLimit;
    if (head.rawTarget.find("refuse") != std::string::npos) {
        admission.refusal = textReply("no", 404);
    }
    return admission;
}

const std::filesystem::path& tempDir() {
    static const std::filesystem::path dir = [] {
        char name[] = "/tmp/fuzz-request-reader-XXXXXX";
        check(::mkdtemp(name) != nullptr);
        return std::filesystem::path(name);
    }();
    return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int ends[2];
    check(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0);
    std::thread client([&] {
        std::size_t sent = 0;
        while (sent < size) {
            const ssize_t n = ::send(ends[1], data + sent, size - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                break;
            }
            sent += std::size_t(n);
        }
        ::shutdown(ends[1], SHUT_WR);
        // Read and drop until the reader is done, so no send ever blocks on a full pipe.
        char sink[4096];
        while (::recv(ends[1], sink, sizeof sink, 0) > 0) {
        }
    });
    {
        boost::asio::io_context ioc;
        boost::beast::tcp_stream stream(ioc);
        stream.socket().assign(boost::asio::ip::tcp::v4(), ends[0]);
        ReaderLimits limits;
        limits.headTimeout = std::chrono::seconds(5);
        limits.idleTimeout = std::chrono::seconds(5);
        limits.tempDir = tempDir();
        RequestReader reader(ioc, stream, "127.0.0.1", limits);
        const IdleWatch watch{[] {}, [] { return true; }, [] { return true; }};
        using Outcome = IncomingRequest::Outcome;
        for (int i = 0; i < 64; ++i) {
            const IncomingRequest in = reader.next(admit, watch);
            if (in.outcome == Outcome::Request) {
                check(!in.request.method.empty());
                check(!in.request.rawTarget.empty());
                check(in.request.body.size() <= kBodyLimit);
                continue;
            }
            if (in.outcome == Outcome::Reply) {
                check(in.reply.status == 404);
                continue;
            }
            if (in.outcome == Outcome::ReplyAndClose) {
                check(in.reply.status >= 400 && in.reply.status < 600);
            }
            break;
        }
        boost::beast::error_code ignored;
        stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    }
    client.join();
    // The harness's own end: left open, it runs the process out of descriptors after
    // the limit's worth of inputs.
    ::close(ends[1]);
    // Bodies kept in files are gone with the request.
    check(std::filesystem::is_empty(tempDir()));
    return 0;
}
