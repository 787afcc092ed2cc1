#pragma once

#include <QByteArray>

// Whether the certificate the server at address shows is out of its dates
// (expired, or not yet valid). Asked only after a verified connection
// failed, since libpq does not say why: over a connection that checks
// nothing, sends no password (no password file) and ends right after the
// TLS handshake. False when it cannot tell.
bool ServerCertificateOutOfDate(const QByteArray& address);
