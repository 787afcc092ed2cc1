#include "PgCertificate.h"

#include <QElapsedTimer>

#include <poll.h>

#include "AppError.h"
#include "PgApi.h"

namespace {

// The few OpenSSL functions asked, by their C signatures (OpenSSL 3), taken
// from the libraries libpq itself loaded.
struct OpenSsl {
    void* (*get_peer_certificate)(const void* ssl) = nullptr;
    const void* (*not_before)(const void* x509) = nullptr;
    const void* (*not_after)(const void* x509) = nullptr;
    int (*cmp_current_time)(const void* time) = nullptr;
    void (*free_x509)(void* x509) = nullptr;
};

OpenSsl LoadOpenSsl() {
    RuntimeLibrary ssl("libssl.so.3", QStringLiteral("libssl fehlt."));
    RuntimeLibrary crypto("libcrypto.so.3", QStringLiteral("libcrypto fehlt."));
    OpenSsl api;
    ssl.Take(api.get_peer_certificate, "SSL_get1_peer_certificate");
    crypto.Take(api.not_before, "X509_get0_notBefore");
    crypto.Take(api.not_after, "X509_get0_notAfter");
    crypto.Take(api.cmp_current_time, "X509_cmp_current_time");
    crypto.Take(api.free_x509, "X509_free");
    ssl.RequireAll(QStringLiteral("libssl ist zu alt."));
    crypto.RequireAll(QStringLiteral("libcrypto ist zu alt."));
    return api;
}

}  // namespace

bool ServerCertificateOutOfDate(const QByteArray& address) {
    const OpenSsl* openssl = TryLoadOnce(&LoadOpenSsl);
    if (!openssl) {
        return false;
    }
    // The address's own values first, ours after them: nothing verified, no
    // root file (one that does not exist), no password file.
    const char* const keywords[] = {"dbname",      "connect_timeout", "sslmode",
                                    "sslrootcert", "passfile",        nullptr};
    const char* const values[] = {address.constData(), "5",
                                  "require",           "/nonexistent/ueberweis-ohne-pruefung",
                                  "/dev/null",         nullptr};
    PGconn* conn = Pg().PQconnectStartParams(keywords, values, /*expand_dbname=*/1);
    bool out_of_date = false;
    QElapsedTimer waited;
    waited.start();
    PostgresPollingStatusType status = PGRES_POLLING_WRITING;
    while (conn && status != PGRES_POLLING_OK && status != PGRES_POLLING_FAILED &&
           waited.elapsed() < 5000) {
        // Once the handshake is through, the certificate is there; nothing
        // but the login's name has been sent by then.
        void* ssl = Pg().PQsslInUse(conn) ? Pg().PQsslStruct(conn, "OpenSSL") : nullptr;
        if (void* x509 = ssl ? openssl->get_peer_certificate(ssl) : nullptr) {
            out_of_date = openssl->cmp_current_time(openssl->not_after(x509)) < 0 ||
                          openssl->cmp_current_time(openssl->not_before(x509)) > 0;
            openssl->free_x509(x509);
            break;
        }
        pollfd ready{Pg().PQsocket(conn),
                     static_cast<short>(status == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        if (::poll(&ready, 1, 100) != 0) {
            status = Pg().PQconnectPoll(conn);
        }
    }
    Pg().PQfinish(conn);
    return out_of_date;
}
