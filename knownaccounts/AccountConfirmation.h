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
// Where the table demands a second person's release, the releasing person
// confirms it with the release: its confirmation is taken, and without one
// the order does not go out (raises AppError saying so).
std::optional<QString> ConfirmAccountBeforeOutput(Dialogs& dialogs, Journal& journal,
                                                  const PaymentRecord& record, qint64 rowid);

// The confirmation as the journal keeps it: who, when, and how.
QString ConfirmationText(const QString& how);

// Before an invoice or a GiroCode fills an order in: when its account
// differs from the account its payee was paid to before, the user is told
// so, both accounts shown, with "Abbrechen" the default (a changed account
// on an invoice is a known way of fraud). told: the user said beforehand
// to take it (the command line's --neues-konto). True when the order may
// be filled in.
bool AcceptInvoiceAccount(Dialogs& dialogs, Journal& journal, const PaymentRecord& order,
                          bool told);
