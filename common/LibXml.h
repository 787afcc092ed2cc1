#pragma once

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include "RuntimeLibrary.h"

// libxml2, loaded when XML is first checked or read (a SEPA file's schema
// check, the bank's messages): most starts of the window need neither.
// Every function taken from it, listed once.
#define UEBERWEIS_LIBXML_FUNCTIONS(X)     \
    X(xmlInitParser)                      \
    X(xmlSAXUserParseMemory)              \
    X(xmlParserInputBufferCreateMem)      \
    X(xmlSchemaFree)                      \
    X(xmlSchemaFreeParserCtxt)            \
    X(xmlSchemaFreeValidCtxt)             \
    X(xmlSchemaNewParserCtxt)             \
    X(xmlSchemaNewValidCtxt)              \
    X(xmlSchemaParse)                     \
    X(xmlSchemaSetParserStructuredErrors) \
    X(xmlSchemaSetValidOptions)           \
    X(xmlSchemaSetValidStructuredErrors)  \
    X(xmlSchemaValidateStream)

struct LibXmlApi {
    UEBERWEIS_LIBXML_FUNCTIONS(UEBERWEIS_FUNCTION_SLOT)
};

// The loaded library, its parser initialised once before any thread parses;
// raises AppError (in German) when it is missing or too old.
const LibXmlApi& LibXml();
