#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "PaymentRecord.h"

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
// left and up).
struct FormOffset {
    int right = 0;
    int down = 0;
    bool operator==(const FormOffset&) const = default;
};

// The German warning for a field too long for its line on the form (the
// field named, with how many characters fit), or nothing when all fit. A
// form moved to the right has that much less room before the margin.
std::optional<QString> FormLengthFailure(const PaymentRecord& record, const FormOffset& offset);

// Every byte that one payment order sends to the printer, form feed included.
// The amount is taken as it stands; callers check it with AmountFailure and
// the lengths with FormLengthFailure first. An offset moves the form in the
// printer's finest steps (1/180 inch): down by ESC J before the top feed (up
// by a shorter top feed), sideways by ESC \ before each line's text. Without
// one the bytes are exactly those of the old program.
QByteArray PaymentFormBytes(const PaymentRecord& record, const FormOffset& offset = {});

// Tenths of a millimetre in the printer's 1/180 inch, rounded.
int TenthsToPrinterUnits(int tenths_of_mm);
// The codes that feed the paper units/180 inch (ESC J, as often as needed).
QByteArray FeedCodes(int units);
// The code that moves the print head units/180 inch to the right (ESC \,
// negative to the left); nothing for 0.
QByteArray MoveCode(int units);
