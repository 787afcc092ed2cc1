#include "CupsApi.h"

#include "AppError.h"
#include "RuntimeLibrary.h"

namespace {

CupsApi Load() {
    RuntimeLibrary library("libcups.so.2",
                           QStringLiteral("Für das Drucken über den Druckdienst fehlt die "
                                          "Bibliothek libcups (Paket libcups2)."));
    CupsApi api{};
    library.Take(api.cupsCancelJob2, "cupsCancelJob2");
    library.Take(api.cupsCreateJob, "cupsCreateJob");
    library.Take(api.cupsDoRequest, "cupsDoRequest");
    library.Take(api.cupsEncryption, "cupsEncryption");
    library.Take(api.cupsFinishDocument, "cupsFinishDocument");
    library.Take(api.cupsLastError, "cupsLastError");
    library.Take(api.cupsServer, "cupsServer");
    library.Take(api.cupsStartDocument, "cupsStartDocument");
    library.Take(api.cupsWriteRequestData, "cupsWriteRequestData");
    library.Take(api.httpClose, "httpClose");
    library.Take(api.httpConnect2, "httpConnect2");
    library.Take(api.httpSetTimeout, "httpSetTimeout");
    library.Take(api.ippAddString, "ippAddString");
    library.Take(api.ippAddStrings, "ippAddStrings");
    library.Take(api.ippDelete, "ippDelete");
    library.Take(api.ippFindAttribute, "ippFindAttribute");
    library.Take(api.ippFindNextAttribute, "ippFindNextAttribute");
    library.Take(api.ippGetBoolean, "ippGetBoolean");
    library.Take(api.ippGetInteger, "ippGetInteger");
    library.Take(api.ippGetString, "ippGetString");
    library.Take(api.ippNewRequest, "ippNewRequest");
    library.Take(api.ippPort, "ippPort");
    library.RequireAll(
        QStringLiteral("Die Bibliothek libcups ist zu alt für das Drucken über den Druckdienst."));
    return api;
}

}  // namespace

const CupsApi& Cups() {
    return LoadOnce(&Load);
}

const CupsApi* TryCups() {
    try {
        return &Cups();
    } catch (const AppError&) {
        return nullptr;
    }
}
