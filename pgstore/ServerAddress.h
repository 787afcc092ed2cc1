#pragma once

// Addresses of tables on a PostgreSQL server ("postgresql://host/db"), as
// libpq reads them: what they say of their connection, and how messages
// show them. Beside the connection, which is their only user besides the
// messages; the store seam (Store.h) declares IsServerLocation,
// SetServerAuthorityFile and UnverifiedConnectionWarning, defined here.

#include <QString>

#include "PgApi.h"
#include "Store.h"

// The URI as messages show it: no password, however it is written.
QString ShownServerLocation(const QString& uri);

// Whether the address holds a password, as libpq itself reads it (in the
// user part, or as a parameter however its name is spelt or encoded); an
// address libpq cannot read is judged by its text.
bool HasPassword(const QString& uri);

// libpq reads a port only when it connects: "server:abc" would otherwise
// pass for a server that does not answer.
bool PortsAreNumbers(const PQconninfoOption* options);

// The certificate authority's file for servers on the network (see
// SetServerAuthorityFile); empty: libpq's own default.
QString& ServerAuthorityFileSetting();

// Where a connection goes and how it is secured, as its address says.
struct ServerAddressFacts {
    QString host;          // as written; empty: the local socket
    bool network = false;  // over TCP, not a Unix socket folder
    QString sslmode;       // the address's own, if any
};
ServerAddressFacts FactsOf(const PQconninfoOption* options);
