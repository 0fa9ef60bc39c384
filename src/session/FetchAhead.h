#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <future>
#include <memory>
#include <optional>

class HttpClient;

// GETs sent ahead, each on a connection of its own, while the verb waits on its own
// connection for a reply it needs first: over a slow link the round trips overlap. The
// connections are opened at once, each on a thread of its own, so their handshakes overlap
// too; requests are then the same bytes as the verb's own, with the session's cookies as
// they are when send() is called. Only requests that change nothing go ahead. What is not
// taken is dropped; the destructor waits for what is still under way, each bounded by the
// session's time-outs.
class FetchAhead {
  public:
    // `count` connections to the host of `address`, sharing `http`'s session.
    FetchAhead(const HttpClient& http, const QString& address, int count);
    ~FetchAhead();
    FetchAhead(const FetchAhead&) = delete;
    FetchAhead& operator=(const FetchAhead&) = delete;

    // Sends these GETs, one per connection; past the connections, the rest are not sent.
    void send(const QStringList& addresses);
    // The body of the reply to `address` when it went ahead and came whole; nothing when it
    // did not go ahead or failed: the caller then asks on its own connection, and meets the
    // failure as it always would.
    std::optional<QByteArray> take(const QString& address);

  private:
    struct Line {
        std::unique_ptr<HttpClient> client;
        std::promise<QString> address;  // empty: nothing to send
        std::future<std::optional<QByteArray>> reply;
        QString sent;
        bool given = false;
    };
    std::vector<std::unique_ptr<Line>> lines_;
    qsizetype used_ = 0;
};
