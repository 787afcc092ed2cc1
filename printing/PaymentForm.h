#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "PaymentRecord.h"
#include "PrinterModel.h"

// The fixed geometry of the pre-printed payment order form.
inline constexpr int Oben = 4;       // blank lines at normal spacing first
inline constexpr int Obenm = 18;     // blank lines at the fine spacing after them
inline constexpr int Links = 7;      // the margin is Links + 1 spaces
inline constexpr int AbstandZ1 = 6;  // blank lines between first section and date
// The printer's right margin on narrow paper: a character past it would be
// printed at the start of the next line and move the rest of the form down.
inline constexpr int kFormColumns = 80;

// How far the whole form is moved on the paper to fit a printer that puts it
// a little off, in tenths of a millimetre: to the right and down (negative:
// left and up); the printer's kind (24 or 9 pins), whose steps the codes
// that move it count in; and what the printer does with a full line.
struct FormOffset {
    int right = 0;
    int down = 0;
    int pins = 24;
    FullLine full_line = FullLine::Wrap;
    bool operator==(const FormOffset&) const = default;

    PrinterModel Model() const { return {pins, full_line}; }

    // The printer's steps per inch: down (ESC J, ESC 3) and across (ESC \).
    int DownSteps() const { return pins == 9 ? 216 : 180; }
    int AcrossSteps() const { return pins == 9 ? 120 : 180; }
};

// The German warning for a field too long for its line on the form (the
// field named, with how many characters fit), or nothing when all fit. A
// form moved to the right has that much less room before the margin; on a
// printer that feeds as soon as a line is full, the last column stays free.
std::optional<QString> FormLengthFailure(const PaymentRecord& record, const FormOffset& offset);

// Every byte that one payment order sends to the printer, form feed included.
// The amount is taken as it stands; callers check it with AmountFailure and
// the lengths with FormLengthFailure first. An offset moves the form in the
// printer's finest steps (1/180 inch, on 9 pins 1/216 down and 1/120
// across): down by ESC J before the top feed (up by a shorter top feed),
// sideways by ESC \ before each line's text. Without one the bytes are
// exactly those of the old program.
QByteArray PaymentFormBytes(const PaymentRecord& record, const FormOffset& offset = {});

// Tenths of a millimetre in steps of 1/steps_per_inch inch, rounded.
int TenthsToSteps(int tenths_of_mm, int steps_per_inch);
// The codes that feed the paper by steps (ESC J, as often as needed).
QByteArray FeedCodes(int steps);
// The code that moves the print head by steps to the right (ESC \,
// negative to the left); nothing for 0.
QByteArray MoveCode(int steps);
