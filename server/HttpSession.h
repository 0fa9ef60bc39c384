#pragma once

#include "RequestReader.h"
#include "Service.h"

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

// One client connection on a thread of its own: read a request, handle it, write the reply,
// as long as the client keeps the connection. Whatever goes wrong ends this connection only.
class HttpSession {
  public:
    HttpSession(Service& service, ReaderLimits limits);
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    boost::asio::io_context& context() { return ioc_; }
    // Takes the accepted socket; peer is the client's address.
    void attach(boost::asio::ip::tcp::socket socket, std::string peer);
    const std::string& peer() const { return peer_; }

    // The connection's thread: serves until the connection ends. Never throws.
    void run() noexcept;
    bool finished() const { return finished_; }
    // Still holding its place: neither finished nor taken back.
    bool live() const { return !finished_ && phase_ != Phase::Evicted; }

    // What a connection that can be closed to make room is waiting for, and since when.
    struct Waiting {
        bool head;  // the rest of a request head; otherwise a kept connection's next request
        std::chrono::steady_clock::time_point since;
        // A head's last piece (or its start, before any): a head silent longest is stalled.
        std::chrono::steady_clock::time_point heard;
    };
    // Nothing while a request is handled or its body or reply is on its way.
    std::optional<Waiting> waiting() const;

    // The pace of the request body being read: bytes a second over about the last rate
    // window. Nothing when no body is being read.
    std::optional<double> bodyRate() const;

    // From another thread. evict() closes the connection only while it waits (for a head or
    // between requests), evictBody() only while it reads a body; both tell whether they did.
    // stop() closes it whatever it does.
    bool evict();
    bool evictBody();
    void stop();

  private:
    enum class Phase { Head, Busy, Body, Idle, Evicted };
    struct Mark {
        std::chrono::steady_clock::time_point when;
        std::uint64_t bytes = 0;
    };
    bool takeBack(Phase from);
    void bodyCame(std::uint64_t total);

    void serve();
    // The write step; false when the reply could not be written whole.
    bool write(const ServiceReply& reply, unsigned version, bool keepAlive);
    bool writeFile(const ServiceReply& reply, unsigned version, bool keepAlive);
    void lingerClose();
    void close();

    Service& service_;
    ReaderLimits limits_;
    boost::asio::io_context ioc_;
    boost::beast::tcp_stream stream_{ioc_};
    std::string peer_;
    std::atomic<Phase> phase_{Phase::Head};
    std::atomic<std::chrono::steady_clock::rep> since_{0};
    std::atomic<std::chrono::steady_clock::rep> heard_{0};
    mutable std::mutex pace_;
    Mark older_;  // under pace_, as are the two below; at least half a rate window old, once
                  // the body is that old
    Mark newer_;
    std::uint64_t bodyBytes_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> finished_{false};
};
