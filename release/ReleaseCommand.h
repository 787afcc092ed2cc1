#pragma once

#include <QString>

#include "Dialogs.h"
#include "PaymentTable.h"
#include "ReleaseState.h"

// How the current order stands where the table demands a second person's
// release (the current record saved first).
ReleaseState CurrentRelease(PaymentTable& table);

// What a release vouches for, as the question before it shows it:
// "Empfänger: …\nIBAN: …\nBetrag: …\nZuletzt geändert von: …".
QString ReleaseSummary(const PaymentRecord& record, const ReleaseState& state);

// Releases the current order after showing what is released ("Nein" the
// default); true when it was released. Says so where the table demands no
// release, or the order is released already; the server's refusal comes as
// AppError.
bool ReleaseCurrentOrder(Dialogs& dialogs, PaymentTable& table);
