/*
 * Delivers a byte block to a printer over TCP and does not count it as delivered until the kernel
 * reports an empty send queue. The host is resolved first, then its addresses are tried in turn
 * until one connects, then the bytes are written and the queue is watched as it drains. The
 * sockets do not block, so waiting happens in short polls through one Patient, whose clock
 * restarts at each stage and whenever bytes are accepted. Failures leave as AppError, and the
 * owning structs close sockets and free the address list on the way out.
 */
#include "NetworkPrinter.h"

#include <QElapsedTimer>

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "AppError.h"
#include "Patience.h"
#include "SystemError.h"

namespace {

// The longest single poll, and so the longest delay before the user's wish to give up is noticed.
constexpr int kSliceMs = 100;

// Owns its descriptor, with -1 for none. A copy would close the same descriptor twice, so
// ownership moves only by swapping fd.
struct Socket {
    int fd = -1;
    ~Socket() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

struct AddressDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// Waits in slices until the socket is ready for events or the wait ends:
// true when ready; false when the user gave up or the limit passed.
class Patient {
  public:
    // Keeps a reference to wait, which must outlive this object.
    Patient(const OutputWait& wait, int limit_ms) : wait_(wait), limit_ms_(limit_ms) {
        timer_.start();
    }
    // Starts the count again: the printer has shown it is alive.
    void Restart() { timer_.restart(); }
    bool Await(int fd, short events) {
        for (;;) {
            pollfd poller{fd, events, 0};
            const int ready = ::poll(&poller, 1, kSliceMs);
            if (ready > 0) {
                return true;
            }
            // An interrupted poll is no failure: it counts as a slice that brought nothing.
            if (ready < 0 && errno != EINTR) {
                return true;  // the next call on the socket says what is wrong
            }
            if (!KeepWaiting()) {
                return false;
            }
        }
    }
    // With a wait callback, limit_ms_ plays no part: up to kPatienceMs the answer is yes, after
    // that the callback decides, once per slice. Without one, the limit decides.
    bool KeepWaiting() {
        const int waited = static_cast<int>(timer_.elapsed());
        if (wait_) {
            return waited < kPatienceMs || wait_(waited);
        }
        return waited < limit_ms_;
    }

  private:
    const OutputWait& wait_;
    int limit_ms_;
    QElapsedTimer timer_;
};

// The two-argument arg() fills both places in one pass, so a percent sign in the host name is not
// taken for a placeholder.
[[noreturn]] void Fail(const QString& where, const QString& what) {
    throw AppError(QStringLiteral("Der Netzwerkdrucker %1 %2").arg(where, what));
}

}  // namespace

void SendToNetworkPrinter(const QString& host, int port, const QByteArray& bytes,
                          const OutputWait& wait, bool* anything_sent, int limit_ms) {
    // Cleared before anything can throw, so the caller can rely on it after a failure too.
    if (anything_sent) {
        *anything_sent = false;
    }
    // An IPv6 address contains colons itself; the brackets keep the port apart from it.
    const QString where =
        (host.contains(u':') ? u'[' + host + u']' : host) + u':' + QString::number(port);
    if (host.isEmpty() || port <= 0 || port > 65535) {
        throw AppError(
            QStringLiteral("Druckerschnitt=socket://… nennt keinen Drucker, der sich "
                           "ansprechen lässt; richtig ist etwa socket://drucker:9100 "
                           "oder socket://192.168.1.20."));
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int lookup = ::getaddrinfo(host.toUtf8().constData(),
                                     QByteArray::number(port).constData(), &hints, &found);
    const std::unique_ptr<addrinfo, AddressDeleter> addresses(found);
    if (lookup != 0) {
        Fail(where, lookup == EAI_AGAIN
                        ? QStringLiteral("ließ sich nicht finden: der Namensdienst (DNS) "
                                         "antwortet nicht. Es wurde nichts gedruckt.")
                        : QStringLiteral("ist unbekannt: diesen Rechnernamen kennt das Netz "
                                         "nicht. Bitte den Namen oder die IP-Adresse in "
                                         "Druckerschnitt prüfen. Es wurde nichts gedruckt."));
    }
    Patient patient(wait, limit_ms);
    Socket socket;
    int refused = 0;
    // A failed attempt closes its candidate and moves on, leaving its error in refused for the
    // message below. The clock is not restarted between addresses.
    for (const addrinfo* address = found; address && socket.fd < 0; address = address->ai_next) {
        const int fd =
            ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            continue;
        }
        Socket candidate{fd};
        // A non-blocking connect normally reports EINPROGRESS. The outcome is known once the
        // socket is writable, and SO_ERROR then holds it.
        if (::connect(fd, address->ai_addr, address->ai_addrlen) != 0 && errno != EINPROGRESS) {
            refused = errno;
            continue;
        }
        if (!patient.Await(fd, POLLOUT)) {
            Fail(where, QStringLiteral("antwortet nicht (ausgeschaltet oder nicht im Netz?). Es "
                                       "wurde nichts gedruckt."));
        }
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) {
            refused = error;
            continue;
        }
        // The candidate takes over the -1, so its destructor leaves the connected socket open.
        std::swap(socket.fd, candidate.fd);
    }
    if (socket.fd < 0) {
        Fail(where, refused == ECONNREFUSED
                        ? QStringLiteral("nimmt keine Verbindung an: er ist aus, oder er "
                                         "druckt nicht über Anschluss %1. Es wurde nichts "
                                         "gedruckt.")
                              .arg(port)
                        : QStringLiteral("ist nicht erreichbar: %1. Es wurde nichts gedruckt.")
                              .arg(SystemErrorText(refused)));
    }

    // Every byte is handed over; a printer whose buffer is full is waited for.
    patient.Restart();
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the rest, hence the running offset. MSG_NOSIGNAL turns a
        // broken connection into an error code instead of a SIGPIPE that would end the program.
        const ssize_t n = ::send(socket.fd, bytes.constData() + sent,
                                 static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            if (anything_sent) {
                *anything_sent = true;
            }
            patient.Restart();
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            Fail(where,
                 QStringLiteral("hat die Verbindung getrennt: %1.").arg(SystemErrorText(errno)));
        } else if (!patient.Await(socket.fd, POLLOUT)) {
            Fail(where, QStringLiteral("nimmt nichts mehr an; der Druck wurde abgebrochen, das "
                                       "Formular ist womöglich nur zum Teil gedruckt."));
        }
    }
    // Gone out only once the printer has acknowledged every byte.
    ::shutdown(socket.fd, SHUT_WR);
    patient.Restart();
    for (;;) {
        int unacknowledged = 0;
        if (::ioctl(socket.fd, SIOCOUTQ, &unacknowledged) != 0 || unacknowledged == 0) {
            break;
        }
        // Only a pause between two looks at the queue, cut short if the connection hangs up.
        pollfd poller{socket.fd, POLLHUP, 0};
        ::poll(&poller, 1, kSliceMs);
        if (!patient.KeepWaiting()) {
            Fail(where, QStringLiteral("nimmt nichts mehr an; der Druck wurde abgebrochen, das "
                                       "Formular ist womöglich nur zum Teil gedruckt."));
        }
    }
}
