/*
 * Fills one table of libcups functions at run time; Cups and TryCups hand the same Load to two
 * different loaders, which differ in how a failed load reaches the caller.
 */
#include "CupsApi.h"

#include "RuntimeLibrary.h"

namespace {

CupsApi Load() {
    RuntimeLibrary library("libcups.so.2",
                           QStringLiteral("Für das Drucken über den Druckdienst fehlt die "
                                          "Bibliothek libcups (Paket libcups2)."));
    CupsApi api{};
    UEBERWEIS_CUPS_FUNCTIONS(UEBERWEIS_TAKE_FUNCTION)
    library.RequireAll(
        QStringLiteral("Die Bibliothek libcups ist zu alt für das Drucken über den Druckdienst."));
    return api;
}

}  // namespace

const CupsApi& Cups() {
    return LoadOnce(&Load);
}

const CupsApi* TryCups() {
    return TryLoadOnce(&Load);
}
