#pragma once

#include <cups/cups.h>

// libcups, loaded the first time a print queue is used. Most offices print
// straight to the device, and loading it with everything it brings (TLS,
// Kerberos, service discovery) would slow down every start of the window.
struct CupsApi {
    decltype(&::cupsCancelJob2) cupsCancelJob2;
    decltype(&::cupsCreateJob) cupsCreateJob;
    decltype(&::cupsDoRequest) cupsDoRequest;
    decltype(&::cupsEncryption) cupsEncryption;
    decltype(&::cupsFinishDocument) cupsFinishDocument;
    decltype(&::cupsLastError) cupsLastError;
    decltype(&::cupsServer) cupsServer;
    decltype(&::cupsStartDocument) cupsStartDocument;
    decltype(&::cupsWriteRequestData) cupsWriteRequestData;
    decltype(&::httpClose) httpClose;
    decltype(&::httpConnect2) httpConnect2;
    decltype(&::httpSetTimeout) httpSetTimeout;
    decltype(&::ippAddString) ippAddString;
    decltype(&::ippAddStrings) ippAddStrings;
    decltype(&::ippDelete) ippDelete;
    decltype(&::ippFindAttribute) ippFindAttribute;
    decltype(&::ippFindNextAttribute) ippFindNextAttribute;
    decltype(&::ippGetBoolean) ippGetBoolean;
    decltype(&::ippGetInteger) ippGetInteger;
    decltype(&::ippGetString) ippGetString;
    decltype(&::ippNewRequest) ippNewRequest;
    decltype(&::ippPort) ippPort;
};

// The loaded library; raises AppError (in German) when it is not installed.
const CupsApi& Cups();
// The same, or nullptr when it cannot be loaded: then there is no print service.
const CupsApi* TryCups();
