#pragma once

#include "AddressKey.h"
#include "HttpSession.h"
#include "Service.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct ServerLimits {
    std::size_t maxConnections = 256;
    std::size_t maxPerAddress = 32;
    // Connections that have not completed a request head.
    std::size_t maxHeads = 64;
    Loopback loopback = Loopback::One;
    ReaderLimits reader;
};

// The service on HTTP/1.1: one thread per connection (each with its own io_context, so every
// read and write has a deadline), keep-alive as HTTP/1.1 and HTTP/1.0 "keep-alive" ask.
// When full (overall, for one client address, or in the budget for connections still
// sending their head) a waiting connection makes room: one idle between requests or one
// still sending its head; when full overall, else the connection whose body arrives slowest.
// Only when every connection of the count is mid-request, and none is reading a body, does
// the newcomer get a 503.
class HttpServer {
  public:
    HttpServer(Service& service, ServerLimits limits);
    // Only a failing lock or allocation in stop() can throw; ending the process then is right,
    // since a half-stopped server would wait for its connections for good.
    ~HttpServer();  // NOLINT(bugprone-exception-escape)
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens; returns the port actually bound (useful with port 0). Throws.
    unsigned short listen(const std::string& host, unsigned short port);
    // Serves until stop(); then closes every connection and waits for their threads.
    void run();
    // From any thread, any number of times.
    void stop();

  private:
    struct Running {
        std::shared_ptr<HttpSession> session;
        std::thread thread;
    };
    void acceptNext();
    void admit(boost::asio::ip::tcp::socket socket);
    bool makeRoom(const std::string& peer);
    bool closeSlowestBody();
    void refuse(boost::asio::ip::tcp::socket socket);
    void reapFinished();

    Service& service_;
    ServerLimits limits_;
    boost::asio::io_context ioc_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::list<Running> running_;
    std::size_t refusing_ = 0;  // 503 replies on their way; only the acceptor's thread
};
