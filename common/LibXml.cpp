/*
 * Fills the table of libxml2's functions at run time and starts the parser before a caller gets
 * the table.
 */
#include "LibXml.h"

namespace {

LibXmlApi LoadLibXml() {
    RuntimeLibrary library("libxml2.so.2",
                           QStringLiteral("Für SEPA-Dateien und Kontoauszüge fehlt die Bibliothek "
                                          "libxml2 (Paket libxml2)."));
    LibXmlApi api{};
    UEBERWEIS_LIBXML_FUNCTIONS(UEBERWEIS_TAKE_FUNCTION)
    library.RequireAll(
        QStringLiteral("Die Bibliothek libxml2 ist zu alt für SEPA-Dateien und Kontoauszüge."));
    // Called through the table just filled, so it has to stay after RequireAll.
    api.xmlInitParser();
    return api;
}

}  // namespace

const LibXmlApi& LibXml() {
    return LoadOnce(&LoadLibXml);
}
