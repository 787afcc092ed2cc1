/*
 * Stands between a client on loopback TCP and a server's Unix socket and can cut the connection at
 * a chosen moment. One thread accepts clients and gives each a thread of its own, which passes
 * client bytes on at once but the server's only as whole messages. Each PostgreSQL ReadyForQuery
 * message that reports an open transaction counts remaining_ down, across all connections; at zero
 * that connection ends.
 */
#include "CuttingProxy.h"

#include <QByteArray>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include "TestSupport.h"

namespace {

bool SendAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        // send may take only part of the data, hence the loop; MSG_NOSIGNAL turns a closed peer
        // into an error instead of a fatal SIGPIPE.
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

int ConnectTo(const QString& socket_path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socket_path);
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

CuttingProxy::CuttingProxy(const QString& server_socket) : server_socket_(server_socket) {
    quint16 port = 0;
    listener_ = LoopbackListener(8, &port);
    port_ = port;
    // Started last, since Accept uses the listener at once.
    acceptor_ = std::thread([this] { Accept(); });
}

CuttingProxy::~CuttingProxy() {
    // Set before the shutdown wakes the acceptor, which then returns. Joining it first ensures
    // that no connection is added while the others are joined; Serve never takes the mutex, so
    // holding it here cannot deadlock.
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    ::close(listener_);
    std::lock_guard lock(mutex_);
    for (std::thread& connection : connections_) {
        connection.join();
    }
}

void CuttingProxy::Accept() {
    for (;;) {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0 || stopping_) {
            if (client >= 0) {
                ::close(client);
            }
            return;
        }
        std::lock_guard lock(mutex_);
        connections_.emplace_back([this, client] { Serve(client); });
    }
}

void CuttingProxy::Serve(int client) {
    const int server = ConnectTo(server_socket_);
    QByteArray from_server;  // not yet passed on: an incomplete message
    bool open = server >= 0;
    while (open && !stopping_) {
        pollfd fds[] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        // The timeout of 100 ms lets an idle connection notice stopping_.
        if (::poll(fds, 2, 100) <= 0) {
            continue;
        }
        char buffer[65536];
        if (fds[0].revents) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            open = n > 0 && SendAll(server, buffer, n);
        }
        if (open && fds[1].revents) {
            const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
            open = n > 0;
            from_server.append(buffer, n > 0 ? n : 0);
            // Messages: a type byte, then a 32-bit length that counts itself.
            qsizetype at = 0;
            while (open && from_server.size() - at >= 5) {
                const auto* head = reinterpret_cast<const unsigned char*>(from_server.constData());
                const qsizetype length = (qsizetype(head[at + 1]) << 24) | (head[at + 2] << 16) |
                                         (head[at + 3] << 8) | head[at + 4];
                if (from_server.size() - at < 1 + length) {
                    break;
                }
                // Bytes 'Z' 0 0 0 5 'T' match: the length 5 covers itself and the status, so the
                // message takes 6 bytes.
                const bool in_transaction = head[at] == 'Z' && length == 5 && head[at + 5] == 'T';
                at += 1 + length;
                // A count of 0 never cuts; a count of 2 cuts at the second match.
                if (in_transaction && remaining_ > 0 && --remaining_ == 0) {
                    // Held back until the close, the answer arrives with
                    // the end of the connection: the client sees both at once.
                    const int cork = 1;
                    ::setsockopt(client, IPPROTO_TCP, TCP_CORK, &cork, sizeof cork);
                    SendAll(client, from_server.constData(), at);
                    cut_ = true;
                    open = false;
                    at = 0;
                    from_server.clear();
                }
            }
            if (open) {
                // Passes on complete messages only; the rest waits for more bytes.
                open = SendAll(client, from_server.constData(), at);
                from_server.remove(0, at);
            }
        }
    }
    ::close(client);
    if (server >= 0) {
        ::close(server);
    }
}
