#pragma once

#include <QString>

#include <optional>

#include "EInvoice.h"
#include "PaymentRecord.h"

// The amount due (BT-115) in cents, signed; nothing when it is no amount in
// euro and cent ("12.345" has a third decimal that is not zero).
std::optional<qint64> DueCents(const EInvoice& invoice);

// Why an invoice must not become a transfer, in German: collected by direct
// debit, paid by card, a credit note, nothing due, another currency than
// euro, no account (as in a MINIMUM or BASIC WL profile), an account that
// is no valid IBAN. Empty when it may.
QString EInvoiceRefusal(const EInvoice& invoice);

// The name the transfer goes to: the payee (BT-59) when the invoice names
// one, else the seller (BT-27).
QString PayeeName(const EInvoice& invoice);

// "15.12.2026" for "2026-12-15"; other texts as they stand.
QString GermanDate(const QString& iso_date);

// The order an invoice makes, paid into account: payee, IBAN, BIC, the
// amount due as the form writes it, the remittance information (else the
// invoice number) as reference, "Rechnung NR vom TT.MM.JJJJ" with the due
// date as purpose, and today's date.
PaymentRecord OrderFromEInvoice(const EInvoice& invoice, const InvoiceAccount& account,
                                const QString& today);

// The invoice as the user is shown it, a line per field.
QString EInvoiceDescription(const EInvoice& invoice);

// "IBAN DE89 3704 … (Name)" as a choice between accounts names one.
QString ShownAccount(const InvoiceAccount& account);
