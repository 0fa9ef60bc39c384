// A delay line in front of one service address, so that a loopback service behaves like one
// across a long link: every byte that arrives on either side leaves on the other side a fixed
// time later. Bytes keep flowing while earlier ones wait (this is not stop-and-wait), their
// order is kept, and an end of stream travels the same way, so half-closes reach the far side
// late like any byte. A new connection also pays the handshake's round trip: what the client
// sends before its connect would have returned on a real link waits for that moment first.
//
// Listens on 127.0.0.1 port 0 and prints "listening on 127.0.0.1:PORT"; on SIGTERM or SIGINT
// it prints what it carried (connections, peak at once, refused, timed out, bytes each way).
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace net = boost::asio;
using net::ip::tcp;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;
constexpr auto kTuple = net::as_tuple(net::use_awaitable);

const char* const kUsage =
    "usage: bench-delay-proxy --target HOST:PORT [options]\n"
    "Forwards every connection made to 127.0.0.1 (a free port, printed) to HOST:PORT and\n"
    "delays every byte by a fixed time in each direction.\n"
    "  --delay-ms N          delay each way, 0 to 10000 (default 25: 50 ms per round trip)\n"
    "  --max-connections N   connections at once, 1 to 1024 (default 32); more are closed\n"
    "  --buffer-bytes N      bytes held per direction of a connection before it stops\n"
    "                        reading, 65536 to 1073741824 (default 8388608)\n"
    "  --idle-timeout S      seconds a connection may move no byte, 1 to 3600 (default 60)\n";

struct Settings {
    tcp::endpoint target;
    milliseconds delay{25};
    std::size_t maxConnections = 32;
    std::size_t bufferBytes = 8 << 20;
    seconds idle{60};
};

struct Stats {
    std::uint64_t connections = 0;
    std::uint64_t refused = 0;
    std::uint64_t timedOut = 0;
    std::uint64_t bytesUp = 0;
    std::uint64_t bytesDown = 0;
    std::size_t open = 0;
    std::size_t peak = 0;
};

// Large enough for loopback speed; a smaller read is copied out so a drip of tiny reads
// can't make every held byte cost this much.
constexpr std::size_t kReadBytes = 128 * 1024;
// Chunks handed to one write: a long queue goes out in few system calls, yet room frees often
// enough that the reader keeps reading while it goes.
constexpr std::size_t kBatch = 16;

struct Chunk {
    std::unique_ptr<char[]> bytes;  // null: the sender ended its stream
    std::size_t size = 0;           // bytes to send
    std::size_t held = 0;           // bytes allocated, what the cap counts
    Clock::time_point due;
};

// One accepted connection and its own connection to the target.
class Link : public std::enable_shared_from_this<Link> {
  public:
    Link(tcp::socket client, const Settings& settings, Stats& stats)
        : settings_(settings),
          stats_(stats),
          client_(std::move(client)),
          service_(client_.get_executor()),
          watchdog_(client_.get_executor()),
          lastActivity_(Clock::now()),
          up_(client_, service_, stats.bytesUp),
          down_(service_, client_, stats.bytesDown) {
        // On a real link the client's connect returns one round trip after it began; what it
        // sends before then leaves as if sent at that moment.
        up_.notBefore = lastActivity_ + 2 * settings.delay;
        down_.notBefore = lastActivity_;
    }

    void start() {
        auto self = shared_from_this();
        net::co_spawn(client_.get_executor(), self->watch(self), net::detached);
        net::co_spawn(client_.get_executor(), self->run(self), net::detached);
    }

  private:
    struct Direction {
        Direction(tcp::socket& from, tcp::socket& to, std::uint64_t& carried)
            : from(from),
              to(to),
              carried(carried),
              arrived(from.get_executor()),
              drained(from.get_executor()),
              release(from.get_executor()) {}
        tcp::socket& from;
        tcp::socket& to;
        std::uint64_t& carried;
        std::deque<Chunk> queue;
        std::size_t held = 0;
        Clock::time_point notBefore;
        net::steady_timer arrived;  // wakes the writer when the queue gains a chunk
        net::steady_timer drained;  // wakes the reader when the queue has room again
        net::steady_timer release;  // the writer's wait for the next chunk's due time
    };

    // A wait on a timer that another step cancels to wake it; the reason it woke is read
    // from the state, never from the timer.
    static net::awaitable<void> waitOn(net::steady_timer& timer) {
        timer.expires_at(Clock::time_point::max());
        co_await timer.async_wait(kTuple);
    }

    net::awaitable<void> run(std::shared_ptr<Link> self) {
        const auto [ec] = co_await service_.async_connect(settings_.target, kTuple);
        if (closed_) {
            co_return;
        }
        if (ec) {
            std::fprintf(stderr, "bench-delay-proxy: cannot reach the target: %s\n",
                         ec.message().c_str());
            close();
            co_return;
        }
        boost::system::error_code ignored;
        client_.set_option(tcp::no_delay(true), ignored);
        service_.set_option(tcp::no_delay(true), ignored);
        const auto executor = client_.get_executor();
        net::co_spawn(executor, self->read(self, up_), net::detached);
        net::co_spawn(executor, self->write(self, up_), net::detached);
        net::co_spawn(executor, self->read(self, down_), net::detached);
        net::co_spawn(executor, self->write(self, down_), net::detached);
    }

    net::awaitable<void> read(std::shared_ptr<Link>, Direction& d) {
        for (;;) {
            while (!closed_ && d.held >= settings_.bufferBytes) {
                co_await waitOn(d.drained);
            }
            if (closed_) {
                co_return;
            }
            std::size_t held = std::min(kReadBytes, settings_.bufferBytes - d.held);
            auto bytes = std::make_unique_for_overwrite<char[]>(held);
            const auto [ec, n] =
                co_await d.from.async_read_some(net::buffer(bytes.get(), held), kTuple);
            if (closed_) {
                co_return;
            }
            if (ec && ec != net::error::eof) {
                close();
                co_return;
            }
            // What is on its way keeps the connection busy until it is due.
            const auto due = std::max(Clock::now(), d.notBefore) + settings_.delay;
            lastActivity_ = std::max(lastActivity_, due);
            if (ec) {
                d.queue.push_back(Chunk{nullptr, 0, 0, due});
                d.arrived.cancel();
                co_return;
            }
            if (n < held / 2) {
                auto exact = std::make_unique_for_overwrite<char[]>(n);
                std::memcpy(exact.get(), bytes.get(), n);
                bytes = std::move(exact);
                held = n;
            }
            d.held += held;
            d.queue.push_back(Chunk{std::move(bytes), n, held, due});
            d.arrived.cancel();
        }
    }

    net::awaitable<void> write(std::shared_ptr<Link>, Direction& d) {
        std::vector<net::const_buffer> batch;
        batch.reserve(kBatch);
        for (;;) {
            while (!closed_ && d.queue.empty()) {
                co_await waitOn(d.arrived);
            }
            if (closed_) {
                co_return;
            }
            const auto now = Clock::now();
            if (d.queue.front().due > now) {
                d.release.expires_at(d.queue.front().due);
                co_await d.release.async_wait(kTuple);
                continue;
            }
            if (!d.queue.front().bytes) {
                d.queue.pop_front();
                boost::system::error_code ignored;
                d.to.shutdown(tcp::socket::shutdown_send, ignored);
                if (++ended_ == 2) {
                    close();
                }
                co_return;
            }
            batch.clear();
            for (const Chunk& chunk : d.queue) {
                if (!chunk.bytes || chunk.due > now || batch.size() == kBatch) {
                    break;
                }
                batch.push_back(net::buffer(chunk.bytes.get(), chunk.size));
            }
            // Chunks that arrive meanwhile go to the back; these stay where they are.
            const auto [ec, n] = co_await net::async_write(d.to, batch, kTuple);
            if (closed_) {
                co_return;
            }
            if (ec) {
                close();
                co_return;
            }
            lastActivity_ = std::max(lastActivity_, Clock::now());
            d.carried += n;
            for (std::size_t i = 0; i < batch.size(); ++i) {
                d.held -= d.queue.front().held;
                d.queue.pop_front();
            }
            d.drained.cancel();
        }
    }

    // A connection that moves no byte either way for the idle time is closed: a peer that went
    // away without a word, or one that stopped reading.
    net::awaitable<void> watch(std::shared_ptr<Link>) {
        while (!closed_) {
            watchdog_.expires_at(lastActivity_ + settings_.idle);
            co_await watchdog_.async_wait(kTuple);
            if (!closed_ && Clock::now() >= lastActivity_ + settings_.idle) {
                ++stats_.timedOut;
                close();
            }
        }
    }

    void close() {
        if (closed_) {
            return;
        }
        closed_ = true;
        --stats_.open;
        boost::system::error_code ignored;
        client_.close(ignored);
        service_.close(ignored);
        watchdog_.cancel();
        for (Direction* d : {&up_, &down_}) {
            d->arrived.cancel();
            d->drained.cancel();
            d->release.cancel();
        }
    }

    const Settings& settings_;
    Stats& stats_;
    tcp::socket client_;
    tcp::socket service_;
    net::steady_timer watchdog_;
    Clock::time_point lastActivity_;
    Direction up_;
    Direction down_;
    int ended_ = 0;
    bool closed_ = false;
};

net::awaitable<void> acceptLoop(tcp::acceptor& acceptor, const Settings& settings, Stats& stats) {
    net::steady_timer pause(acceptor.get_executor());
    for (;;) {
        auto [ec, socket] = co_await acceptor.async_accept(kTuple);
        if (ec == net::error::operation_aborted) {
            co_return;
        }
        if (ec) {
            // Out of descriptors or the like: give the open connections a moment to end.
            std::fprintf(stderr, "bench-delay-proxy: accept: %s\n", ec.message().c_str());
            pause.expires_after(milliseconds(100));
            co_await pause.async_wait(kTuple);
            continue;
        }
        if (stats.open >= settings.maxConnections) {
            ++stats.refused;
            std::fprintf(stderr, "bench-delay-proxy: %zu connections open: one more closed\n",
                         stats.open);
            continue;
        }
        ++stats.connections;
        stats.peak = std::max(stats.peak, ++stats.open);
        std::make_shared<Link>(std::move(socket), settings, stats)->start();
    }
}

std::optional<std::uint64_t> number(std::string_view text, std::uint64_t low, std::uint64_t high) {
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

std::optional<tcp::endpoint> endpointOf(std::string_view text) {
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    boost::system::error_code ec;
    const auto address = net::ip::make_address(std::string(host), ec);
    const auto port = number(text.substr(colon + 1), 1, 65535);
    if (ec || !port) {
        return std::nullopt;
    }
    return tcp::endpoint(address, std::uint16_t(*port));
}

// The settings from the command line, or a message saying what is wrong.
std::optional<Settings> parse(int argc, char** argv, std::string& error) {
    Settings settings;
    bool haveTarget = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--help") {
            error.clear();
            return std::nullopt;
        }
        if (i + 1 >= argc) {
            error = "missing value for " + std::string(option);
            return std::nullopt;
        }
        const std::string_view value = argv[++i];
        std::optional<std::uint64_t> n;
        if (option == "--target") {
            const auto target = endpointOf(value);
            if (!target) {
                error = "--target wants a numeric HOST:PORT, not " + std::string(value);
                return std::nullopt;
            }
            settings.target = *target;
            haveTarget = true;
            continue;
        } else if (option == "--delay-ms" && (n = number(value, 0, 10000))) {
            settings.delay = milliseconds(*n);
        } else if (option == "--max-connections" && (n = number(value, 1, 1024))) {
            settings.maxConnections = *n;
        } else if (option == "--buffer-bytes" && (n = number(value, 64 * 1024, 1 << 30))) {
            settings.bufferBytes = *n;
        } else if (option == "--idle-timeout" && (n = number(value, 1, 3600))) {
            settings.idle = seconds(*n);
        } else {
            error = "bad option or value: " + std::string(option) + " " + std::string(value);
            return std::nullopt;
        }
    }
    if (!haveTarget) {
        error = "--target is required";
        return std::nullopt;
    }
    return settings;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error = "no options";
    const auto settings = parse(argc, argv, error);
    if (!settings) {
        if (error.empty()) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        std::fprintf(stderr, "bench-delay-proxy: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    net::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(net::ip::address_v4::loopback(), 0));
    std::printf("listening on 127.0.0.1:%u\n", unsigned(acceptor.local_endpoint().port()));
    std::fflush(stdout);

    Stats stats;
    net::co_spawn(io, acceptLoop(acceptor, *settings, stats), net::detached);
    net::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](const boost::system::error_code&, int) { io.stop(); });
    io.run();
    std::printf(
        "connections %llu\npeak %zu\nrefused %llu\ntimed_out %llu\nbytes_up %llu\n"
        "bytes_down %llu\n",
        static_cast<unsigned long long>(stats.connections), stats.peak,
        static_cast<unsigned long long>(stats.refused),
        static_cast<unsigned long long>(stats.timedOut),
        static_cast<unsigned long long>(stats.bytesUp),
        static_cast<unsigned long long>(stats.bytesDown));
    return 0;
}
