#pragma once

#include "RuntimeLibrary.h"

#include <paradox.h>

// Every function taken from pxlib, listed once.
#define UEBERWEIS_PX_FUNCTIONS(X) \
    X(PX_SdnToGregorian)          \
    X(PX_get_data_bcd)            \
    X(PX_get_data_byte)           \
    X(PX_get_data_double)         \
    X(PX_get_data_long)           \
    X(PX_get_data_short)          \
    X(PX_get_fields)              \
    X(PX_get_record)              \
    X(PX_new3)                    \
    X(PX_open_fp)

// pxlib, loaded when an old Paradox table is first read: that happens once
// in an office's life, and the library brings a dozen others with it that
// would slow down every start of the window.
struct PxApi {
    UEBERWEIS_PX_FUNCTIONS(UEBERWEIS_FUNCTION_SLOT)
};

// The loaded library; raises AppError (in German) when it is not installed.
const PxApi& Px();
