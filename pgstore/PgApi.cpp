/*
 * Loads libpq at run time and fills a PgApi with one slot for each function named in the header's
 * list, which Pg() hands out through LoadOnce.
 */
#include "PgApi.h"

#include "RuntimeLibrary.h"

namespace {

PgApi Load() {
    RuntimeLibrary library("libpq.so.5",
                           QStringLiteral("Für eine Tabelle auf einem PostgreSQL-Server fehlt die "
                                          "Bibliothek libpq (Paket libpq5)."));
    PgApi api{};
    UEBERWEIS_PG_FUNCTIONS(UEBERWEIS_TAKE_FUNCTION)
    library.RequireAll(QStringLiteral(
        "Die Bibliothek libpq ist zu alt für eine Tabelle auf einem PostgreSQL-Server."));
    return api;
}

}  // namespace

const PgApi& Pg() {
    return LoadOnce(&Load);
}
