#include "PgApi.h"

#include <dlfcn.h>

#include <mutex>
#include <optional>
#include <type_traits>

#include "AppError.h"

namespace {

PgApi Load() {
    void* library = ::dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        throw AppError(
            QStringLiteral("Für eine Tabelle auf einem PostgreSQL-Server fehlt die "
                           "Bibliothek libpq (Paket libpq5)."));
    }
    PgApi api{};
    bool complete = true;
    auto take = [&](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(::dlsym(library, name));
        complete = complete && slot != nullptr;
    };
    take(api.PQbackendPID, "PQbackendPID");
    take(api.PQclear, "PQclear");
    take(api.PQcmdTuples, "PQcmdTuples");
    take(api.PQconnectdb, "PQconnectdb");
    take(api.PQconsumeInput, "PQconsumeInput");
    take(api.PQexecParams, "PQexecParams");
    take(api.PQfinish, "PQfinish");
    take(api.PQfreemem, "PQfreemem");
    take(api.PQgetResult, "PQgetResult");
    take(api.PQgetlength, "PQgetlength");
    take(api.PQgetvalue, "PQgetvalue");
    take(api.PQnotifies, "PQnotifies");
    take(api.PQntuples, "PQntuples");
    take(api.PQputCopyData, "PQputCopyData");
    take(api.PQputCopyEnd, "PQputCopyEnd");
    take(api.PQreset, "PQreset");
    take(api.PQresultErrorField, "PQresultErrorField");
    take(api.PQresultStatus, "PQresultStatus");
    take(api.PQsetClientEncoding, "PQsetClientEncoding");
    take(api.PQsetNoticeProcessor, "PQsetNoticeProcessor");
    take(api.PQsocket, "PQsocket");
    take(api.PQstatus, "PQstatus");
    if (!complete) {
        throw AppError(
            QStringLiteral("Die Bibliothek libpq ist zu alt für eine Tabelle auf "
                           "einem PostgreSQL-Server."));
    }
    return api;
}

}  // namespace

const PgApi& Pg() {
    // Loaded once; a failed attempt is tried again at the next call.
    static std::mutex mutex;
    static std::optional<PgApi> api;
    std::lock_guard lock(mutex);
    if (!api) {
        api = Load();
    }
    return *api;
}
