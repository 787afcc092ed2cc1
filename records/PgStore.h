#pragma once

#include <QString>

#include <memory>

#include "Store.h"

// A table on a PostgreSQL server, named by a connection URI such as
// "postgresql://host/dbname" (user and port optional). The password never
// travels in the URI: it comes from ~/.pgpass or the server's own
// authentication.
bool IsServerLocation(const QString& location);

// The URI as messages show it.
QString ShownServerLocation(const QString& uri);

// The file of the certificate authority a server reached over the network
// must show a certificate of ([Datenbank] Zertifikat); empty: libpq's own
// ~/.postgresql/root.crt. Set once at start, before any server is used.
void SetServerAuthorityFile(const QString& path);

// What an address says of its connection when it weakens the default (an
// own sslmode other than verify-full for a server on the network): "Die
// Verbindung zum Datenbankserver … wird nicht geprüft (sslmode=require in
// der Anschrift)." Empty when it is verified or local.
QString UnverifiedConnectionWarning(const QString& uri);

// The table DATEN on the server; it must have been made by CreateServerStore.
// wait is asked while the connection is being made (see Store::SetWait).
std::unique_ptr<Store> OpenServerStore(const QString& uri, ServerWait wait = {});

// Makes an empty table DATEN on the server; an existing one is never touched.
void CreateServerStore(const QString& uri);

// Adds to a table DATEN made on the server by other means what the program
// needs (the row id, missing text columns, the trigger that tells the other
// workstations of changes, the print journal), in one transaction, keeping
// every row. Returns what was added, as the messages name it; empty when
// nothing was missing.
QString CompleteServerStore(const QString& uri);

// Makes the table DATEN on the server with every row of source, with their
// row ids, in one transaction: on any failure nothing is left on the server.
// Returns the number of rows copied, checked against the server's count.
qint64 CopyToServerStore(Store& source, const QString& uri);
