#pragma once

#include <QByteArray>

#include "PaymentRecord.h"

// The fixed geometry of the pre-printed payment order form.
inline constexpr int Oben = 4;       // blank lines at normal spacing first
inline constexpr int Obenm = 18;     // blank lines at the fine spacing after them
inline constexpr int Links = 7;      // the margin is Links + 1 spaces
inline constexpr int AbstandZ1 = 6;  // blank lines between first section and date

// Every byte that one payment order sends to the printer, form feed included.
// The amount is taken as it stands; callers check it with AmountFailure first.
QByteArray PaymentFormBytes(const PaymentRecord& record);
