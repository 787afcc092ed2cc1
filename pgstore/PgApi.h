#pragma once

#include "RuntimeLibrary.h"

#include <libpq-fe.h>

// Every function taken from libpq, listed once.
#define UEBERWEIS_PG_FUNCTIONS(X) \
    X(PQbackendPID)               \
    X(PQclear)                    \
    X(PQcmdTuples)                \
    X(PQconnectPoll)              \
    X(PQconnectStartParams)       \
    X(PQconninfoFree)             \
    X(PQconninfoParse)            \
    X(PQconsumeInput)             \
    X(PQerrorMessage)             \
    X(PQfinish)                   \
    X(PQfreemem)                  \
    X(PQgetResult)                \
    X(PQgetlength)                \
    X(PQgetvalue)                 \
    X(PQisBusy)                   \
    X(PQnotifies)                 \
    X(PQntuples)                  \
    X(PQputCopyData)              \
    X(PQputCopyEnd)               \
    X(PQresetPoll)                \
    X(PQresetStart)               \
    X(PQresultErrorField)         \
    X(PQresultStatus)             \
    X(PQsendQueryParams)          \
    X(PQsetClientEncoding)        \
    X(PQsetNoticeProcessor)       \
    X(PQsocket)                   \
    X(PQsslInUse)                 \
    X(PQsslStruct)                \
    X(PQstatus)

// libpq, loaded the first time a table on a server is opened. An office on
// its SQLite file never needs it, and loading it with everything it brings
// (TLS, directory and Kerberos libraries) would slow down every start.
struct PgApi {
    UEBERWEIS_PG_FUNCTIONS(UEBERWEIS_FUNCTION_SLOT)
};

// The loaded library; raises AppError (in German) when it is not installed.
const PgApi& Pg();
