#pragma once

#include <cups/cups.h>

// libcups, loaded the first time a print queue is used. Most offices print
// straight to the device, and loading it with everything it brings (TLS,
// Kerberos, service discovery) would slow down every start of the window.
struct CupsApi {
    decltype(&::cupsCancelJob2) cupsCancelJob2;
    decltype(&::cupsCreateJob) cupsCreateJob;
    decltype(&::cupsEncryption) cupsEncryption;
    decltype(&::cupsFinishDocument) cupsFinishDocument;
    decltype(&::cupsFreeDests) cupsFreeDests;
    decltype(&::cupsGetDests2) cupsGetDests2;
    decltype(&::cupsGetNamedDest) cupsGetNamedDest;
    decltype(&::cupsGetOption) cupsGetOption;
    decltype(&::cupsLastError) cupsLastError;
    decltype(&::cupsServer) cupsServer;
    decltype(&::cupsStartDocument) cupsStartDocument;
    decltype(&::cupsWriteRequestData) cupsWriteRequestData;
    decltype(&::httpClose) httpClose;
    decltype(&::httpConnect2) httpConnect2;
    decltype(&::ippPort) ippPort;
};

// The loaded library; raises AppError (in German) when it is not installed.
const CupsApi& Cups();
// The same, or nullptr when it cannot be loaded: then there is no print service.
const CupsApi* TryCups();
