#pragma once

#include <QString>

#include <memory>

#include "ServerAddress.h"
#include "Store.h"

// A table on a PostgreSQL server, named by a connection URI such as
// "postgresql://host/dbname" (user and port optional). The password never
// travels in the URI: it comes from ~/.pgpass or the server's own
// authentication.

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
