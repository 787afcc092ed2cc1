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

// The German warning for a field too long for its line on the form (the
// field named, with how many characters fit), or nothing when all fit.
std::optional<QString> FormLengthFailure(const PaymentRecord& record);

// Every byte that one payment order sends to the printer, form feed included.
// The amount is taken as it stands; callers check it with AmountFailure and
// the lengths with FormLengthFailure first.
QByteArray PaymentFormBytes(const PaymentRecord& record);
