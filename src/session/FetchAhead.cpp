/*
 * Each Line has a thread that connects, then waits on a promise for its address and returns the
 * body through a future. Lines are used in order: send() fills those below used_ and the
 * destructor releases the rest, so no promise is set twice, which would throw.
 */
#include "session/FetchAhead.h"

#include <exception>

#include "net/HttpClient.h"

FetchAhead::FetchAhead(const HttpClient& http, const QString& address, int count) {
    for (int i = 0; i < count; ++i) {
        auto line = std::make_unique<Line>();
        line->client = std::make_unique<HttpClient>();
        line->client->adoptSession(http);
        // Stays valid after the Line is moved into lines_, as the client is on the heap. Line
        // declares reply after client, so the thread is waited for before its client goes.
        HttpClient* client = line->client.get();
        std::future<QString> sent = line->address.get_future();
        line->reply = std::async(
            std::launch::async,
            [client, address, sent = std::move(sent)]() mutable -> std::optional<QByteArray> {
                client->connectAhead(address);
                const QString target = sent.get();
                if (target.isEmpty()) {
                    return std::nullopt;
                }
                try {
                    return client->get(target);
                } catch (const std::exception&) {
                    return std::nullopt;
                }
            });
        lines_.push_back(std::move(line));
    }
}

FetchAhead::~FetchAhead() {
    for (qsizetype i = used_; i < qsizetype(lines_.size()); ++i) {
        // Without this an unused thread would wait for its address forever, and the destructor for
        // the thread.
        lines_[std::size_t(i)]->address.set_value(QString());
    }
    // Each reply's future waits for its thread as it goes.
}

void FetchAhead::send(const QStringList& addresses) {
    for (const QString& address : addresses) {
        if (used_ >= qsizetype(lines_.size()) || address.isEmpty()) {
            return;
        }
        Line& line = *lines_[std::size_t(used_++)];
        line.sent = address;
        line.address.set_value(address);
    }
}

std::optional<QByteArray> FetchAhead::take(const QString& address) {
    for (qsizetype i = 0; i < used_; ++i) {
        Line& line = *lines_[std::size_t(i)];
        if (!line.given && line.sent == address) {
            // A future gives its value only once, so a line is not handed out again.
            line.given = true;
            return line.reply.get();
        }
    }
    return std::nullopt;
}
