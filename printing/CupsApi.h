#pragma once

#include "RuntimeLibrary.h"

#include <cups/cups.h>

// Every function taken from libcups, listed once.
#define UEBERWEIS_CUPS_FUNCTIONS(X) \
    X(cupsCancelJob2)               \
    X(cupsCreateJob)                \
    X(cupsDoRequest)                \
    X(cupsEncryption)               \
    X(cupsFinishDocument)           \
    X(cupsLastError)                \
    X(cupsServer)                   \
    X(cupsStartDocument)            \
    X(cupsWriteRequestData)         \
    X(httpClose)                    \
    X(httpConnect2)                 \
    X(httpSetTimeout)               \
    X(ippAddString)                 \
    X(ippAddStrings)                \
    X(ippDelete)                    \
    X(ippFindAttribute)             \
    X(ippFindNextAttribute)         \
    X(ippGetBoolean)                \
    X(ippGetInteger)                \
    X(ippGetString)                 \
    X(ippNewRequest)                \
    X(ippPort)

// libcups, loaded the first time a print queue is used. Most offices print
// straight to the device, and loading it with everything it brings (TLS,
// Kerberos, service discovery) would slow down every start of the window.
struct CupsApi {
    UEBERWEIS_CUPS_FUNCTIONS(UEBERWEIS_FUNCTION_SLOT)
};

// The loaded library; raises AppError (in German) when it is not installed.
const CupsApi& Cups();
// The same, or nullptr when it cannot be loaded: then there is no print service.
const CupsApi* TryCups();
