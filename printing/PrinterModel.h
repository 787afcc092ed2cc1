#pragma once

#include "Settings.h"

// The kind of printer a stream is read for: its pins (24, or 9, whose
// vertical steps are finer and whose ESC \ counts in 1/120 inch), and what
// it does with a line whose last column is printed.
struct PrinterModel {
    int pins = 24;
    FullLine full_line = FullLine::Wrap;
};
