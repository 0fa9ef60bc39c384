#pragma once

#include "Service.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// The service on HTTP/1.1: one thread per connection (each with its own io_context, so every
// read and write has a deadline), keep-alive as HTTP/1.1 and HTTP/1.0 "keep-alive" ask.
class HttpServer {
  public:
    HttpServer(Service& service, std::uint64_t maxBody);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens; returns the port actually bound (useful with port 0). Throws.
    unsigned short listen(const std::string& host, unsigned short port);
    // Serves until stop(); then closes every connection and waits for their threads.
    void run();
    // From any thread, any number of times.
    void stop();

    struct Connection;

  private:
    void acceptNext();
    void reapFinished();

    Service& service_;
    std::uint64_t maxBody_;
    boost::asio::io_context ioc_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    struct Running {
        std::shared_ptr<Connection> connection;
        std::thread thread;
    };
    std::list<Running> running_;
};
