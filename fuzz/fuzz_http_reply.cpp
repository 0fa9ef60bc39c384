// The HTTP reply as our client reads it: a loopback peer takes the request, answers with
// the fuzz bytes and closes. Each input goes twice, as a capped text reply and then as a
// media body into a sink with a cap of its own, on the same client, so the cookies the first
// reply set ride on the second request. The client must fail cleanly or return a body within
// its cap, never fault or hang, and the cookies must never forge a request header line.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "core/Failure.h"
#include "net/ByteSink.h"
#include "net/HttpClient.h"

namespace {

constexpr qint64 kTextCap = 1024;
constexpr qint64 kMediaCap = 4096;

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

struct Listener {
    int fd = -1;
    quint16 port = 0;
    Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        check(fd >= 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        check(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0);
        check(::listen(fd, 16) == 0);
        socklen_t len = sizeof addr;
        check(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0);
        port = ntohs(addr.sin_port);
    }
};

// Takes one connection, reads the request head into `head`, sends `reply`, closes.
void serveOnce(int listenFd, std::string_view reply, std::string* head) {
    const int conn = ::accept(listenFd, nullptr, nullptr);
    if (conn < 0) {
        return;
    }
    char buf[4096];
    // The client's head is small; reading it first keeps the close from resetting the reply.
    while (head->find("\r\n\r\n") == std::string::npos && head->size() < 64 * 1024) {
        const ssize_t n = ::recv(conn, buf, sizeof buf, 0);
        if (n <= 0) {
            break;
        }
        head->append(buf, std::size_t(n));
    }
    std::size_t sent = 0;
    while (sent < reply.size()) {
        const ssize_t n = ::send(conn, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        sent += std::size_t(n);
    }
    ::shutdown(conn, SHUT_WR);
    // Drain until the client closes, so our close sends no reset over unread bytes.
    while (::recv(conn, buf, sizeof buf, 0) > 0) {
    }
    ::close(conn);
}

// Every line of a request head is one the client writes itself.
void checkHead(const std::string& head) {
    const std::size_t end = head.find("\r\n\r\n");
    check(end != std::string::npos && end + 4 == head.size());
    static const std::string_view kNames[] = {
        "Host: ", "Accept: ", "Accept-Encoding: ", "User-Agent: ", "Cookie: "};
    std::size_t start = head.find("\r\n") + 2;
    check(head.compare(0, 4, "GET ") == 0);
    while (start < end) {
        const std::size_t next = head.find("\r\n", start);
        const std::string_view line(head.data() + start, next - start);
        bool known = false;
        for (const std::string_view name : kNames) {
            known = known || line.substr(0, name.size()) == name;
        }
        check(known);
        start = next + 2;
    }
}

class CappedSink : public ByteSink {
  public:
    void write(const char*, std::size_t size) override {
        total += qint64(size);
        check(total <= kMediaCap);
    }
    qint64 total = 0;
};

void checkFailure(const Failure& failure) {
    // No failure text may carry the address: it holds the password.
    check(!failure.text().contains(QStringLiteral("Senha")));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Listener listener;
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const QString address =
        QStringLiteral("http://127.0.0.1:%1/velmora/zanpo/velLog.php?Login=a&Senha=b")
            .arg(listener.port);

    std::string firstHead;
    std::string secondHead;
    std::thread first(serveOnce, listener.fd, reply, &firstHead);
    std::thread second;
    {
        HttpClient client;
        // The peer always closes, so these only guard against a hang.
        HttpLimits limits;
        limits.connectMs = 5000;
        limits.idleMs = 5000;
        limits.replyMs = 10000;
        limits.maxTextReply = kTextCap;
        client.setLimits(limits);
        try {
            const QByteArray body = client.get(address);
            check(body.size() <= kTextCap && std::size_t(body.size()) <= size);
        } catch (const Failure& failure) {
            checkFailure(failure);
        }
        // The first peer has closed its side: the second request finds that out and goes on
        // a new connection, which this peer takes.
        second = std::thread(serveOnce, listener.fd, reply, &secondHead);
        CappedSink sink;
        try {
            client.getInto(address, sink, kMediaCap);
        } catch (const Failure& failure) {
            checkFailure(failure);
        }
    }
    first.join();
    second.join();
    checkHead(firstHead);
    checkHead(secondHead);
    return 0;
}
