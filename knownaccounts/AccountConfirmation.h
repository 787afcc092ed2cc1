#pragma once

#include <QString>

#include <optional>

#include "Dialogs.h"
#include "Journal.h"
#include "PaymentRecord.h"

inline const QString kNewAccountCaption = QStringLiteral("Neue Bankverbindung");

// Before any output of record (a print, a SEPA file, a GiroCode): when its
// account is new for a payee paid before to another, the user is asked
// whether it was confirmed on a known way ("Nein" the default), and on
// "Ja" how. The confirmation to keep with the output's journal entry
// ("bestätigt von anna am 18.12.2026 10:42: Rückruf …"), an empty text
// where none was needed, or nothing when the order is not to go out.
std::optional<QString> ConfirmAccountBeforeOutput(Dialogs& dialogs, Journal& journal,
                                                  const PaymentRecord& record);

// The confirmation as the journal keeps it: who, when, and how.
QString ConfirmationText(const QString& how);
