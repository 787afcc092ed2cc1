/*
 * Fills a table of function pointers from libpq at run time, so that the rest of the program calls
 * the library through Pg(). Load looks up each function by name, and LoadOnce is handed Load to
 * run.
 */
#include "PgApi.h"

#include "RuntimeLibrary.h"

namespace {

PgApi Load() {
    RuntimeLibrary library("libpq.so.5",
                           QStringLiteral("Für eine Tabelle auf einem PostgreSQL-Server fehlt die "
                                          "Bibliothek libpq (Paket libpq5)."));
    // Starts every pointer as null, so one that is never taken does not hold a random address.
    PgApi api{};
    // A function added to PgApi needs its own line here as well, with the name exactly as libpq
    // exports it; the compiler does not compare the string with the member.
    library.Take(api.PQbackendPID, "PQbackendPID");
    library.Take(api.PQclear, "PQclear");
    library.Take(api.PQcmdTuples, "PQcmdTuples");
    library.Take(api.PQconnectdb, "PQconnectdb");
    library.Take(api.PQconnectPoll, "PQconnectPoll");
    library.Take(api.PQconnectStartParams, "PQconnectStartParams");
    library.Take(api.PQconninfoFree, "PQconninfoFree");
    library.Take(api.PQconninfoParse, "PQconninfoParse");
    library.Take(api.PQconsumeInput, "PQconsumeInput");
    library.Take(api.PQexecParams, "PQexecParams");
    library.Take(api.PQfinish, "PQfinish");
    library.Take(api.PQfreemem, "PQfreemem");
    library.Take(api.PQgetResult, "PQgetResult");
    library.Take(api.PQisBusy, "PQisBusy");
    library.Take(api.PQsendQueryParams, "PQsendQueryParams");
    library.Take(api.PQgetlength, "PQgetlength");
    library.Take(api.PQgetvalue, "PQgetvalue");
    library.Take(api.PQnotifies, "PQnotifies");
    library.Take(api.PQntuples, "PQntuples");
    library.Take(api.PQputCopyData, "PQputCopyData");
    library.Take(api.PQputCopyEnd, "PQputCopyEnd");
    library.Take(api.PQresetPoll, "PQresetPoll");
    library.Take(api.PQresetStart, "PQresetStart");
    library.Take(api.PQresultErrorField, "PQresultErrorField");
    library.Take(api.PQresultStatus, "PQresultStatus");
    library.Take(api.PQsetClientEncoding, "PQsetClientEncoding");
    library.Take(api.PQsetNoticeProcessor, "PQsetNoticeProcessor");
    library.Take(api.PQsocket, "PQsocket");
    library.Take(api.PQstatus, "PQstatus");
    // Has to stay after the last Take to cover them all.
    library.RequireAll(QStringLiteral(
        "Die Bibliothek libpq ist zu alt für eine Tabelle auf einem PostgreSQL-Server."));
    // The pointers outlive the local library object, so they rely on libpq staying loaded after it
    // is destroyed.
    return api;
}

}  // namespace

const PgApi& Pg() {
    return LoadOnce(&Load);
}
