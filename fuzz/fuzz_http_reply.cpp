// The HTTP reply as our client reads it: a loopback peer takes the request, answers with
// the fuzz bytes and closes. The client must fail cleanly or return a body, never fault or
// hang.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "core/Failure.h"
#include "service/HttpClient.h"

namespace {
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

// Takes one connection, reads the request head, sends `reply`, closes.
void serveOnce(int listenFd, std::string_view reply) {
    const int conn = ::accept(listenFd, nullptr, nullptr);
    if (conn < 0) {
        return;
    }
    std::string head;
    char buf[4096];
    // The client's head is small; reading it first keeps the close from resetting the reply.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 64 * 1024) {
        const ssize_t n = ::recv(conn, buf, sizeof buf, 0);
        if (n <= 0) {
            break;
        }
        head.append(buf, std::size_t(n));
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
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Listener listener;
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const QString address =
        QStringLiteral("http://127.0.0.1:%1/velmora/zanpo/velLog.php?Login=a&Senha=b")
            .arg(listener.port);

    std::thread peer(serveOnce, listener.fd, reply);
    {
        HttpClient client;
        // The peer always closes, so this is only a guard against a hang.
        client.setReadTimeout(5000);
        client.setConnectTimeout(5000);
        try {
            const QByteArray body = client.get(address);
            check(std::size_t(body.size()) <= size);
        } catch (const Failure& failure) {
            // No failure text may carry the address: it holds the password.
            check(!failure.text().contains(QStringLiteral("Senha")));
        }
    }
    peer.join();
    return 0;
}
