#pragma once

#include <QByteArray>
#include <QString>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <chrono>

#include "net/HttpFailures.h"
#include "net/HttpPace.h"
#include "net/HttpWire.h"

// The client's one connection: opened to a host and port, kept open between requests while
// the replies allow, and closed on every failure. Its read buffer holds what the parser hasn't
// taken yet.
class HttpConnection {
  public:
    HttpConnection();
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // Whether the connection an earlier reply left open can carry a request to `target`;
    // closes it when not.
    bool keptOpenFor(const HttpTarget& target);
    // Opens a new connection, waiting at most `limitMs` and never past the pace's deadline.
    // Throws Failure, or TransferStopped when a stop the pace follows ends the wait.
    void open(const HttpTarget& target, int limitMs, const HttpPace& pace);
    void close();
    // Closes the connection and throws `failure`.
    [[noreturn]] void fail(const HttpFailure& failure);
    // Closes and throws the failure of a connection not made, with the system's reason.
    [[noreturn]] void failToConnect(const boost::system::error_code& ec);

    boost::asio::io_context& context() { return ioc_; }
    boost::asio::ip::tcp::socket& socket() { return socket_; }
    boost::beast::flat_buffer& buffer() { return buffer_; }

  private:
    boost::asio::io_context ioc_;
    boost::asio::ip::tcp::socket socket_{ioc_};
    boost::asio::ip::tcp::resolver resolver_{ioc_};
    QByteArray host_;
    quint16 port_ = 0;
    boost::beast::flat_buffer buffer_;
};
