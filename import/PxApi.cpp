/*
 * Builds the table of pxlib functions from libpx.so.0, taking the whole macro list before
 * RequireAll is called, and hands it out by reference through LoadOnce.
 */
#include "PxApi.h"

namespace {

PxApi Load() {
    RuntimeLibrary library("libpx.so.0",
                           QStringLiteral("Für das Lesen der alten Paradox-Tabelle fehlt die "
                                          "Bibliothek pxlib (Paket pxlib1)."));
    PxApi api{};
    UEBERWEIS_PX_FUNCTIONS(UEBERWEIS_TAKE_FUNCTION)
    library.RequireAll(
        QStringLiteral("Die Bibliothek pxlib ist zu alt für das Lesen der alten Paradox-Tabelle."));
    return api;
}

}  // namespace

const PxApi& Px() {
    return LoadOnce(&Load);
}
