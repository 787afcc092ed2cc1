#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

#include "PaymentRecord.h"

// One payment order as a SEPA credit transfer carries it, every text already
// in the characters German banks take.
// A postal address as a SEPA file writes it (PstlAdr), structured.
struct SepaAddress {
    QString street;
    QString building;
    QString postcode;
    QString town;
    QString country;  // ISO 3166, "DE"
    // What the rules of November 2026 demand at least: town and country.
    bool Complete() const { return !town.isEmpty() && country.size() == 2; }
};

// Whether the payee's bank lies in a SEPA country outside the EEA (by the
// IBAN's country, or the BIC's for Jersey, Guernsey, the Isle of Man and
// Saint Pierre and Miquelon, whose accounts carry GB and FR IBANs): then
// the payer's address must be in the file.
bool NeedsDebtorAddress(const QString& creditor_iban, const QString& creditor_bic);

struct SepaTransfer {
    PaymentRecord record;  // as stored
    qint64 rowid = 0;
    QString end_to_end_id;  // Kunden-Ref when it can stand as one, else Ident
    QString creditor_name;
    QString creditor_iban;
    QString creditor_bic;  // empty: none given (allowed inside the EEA)
    qint64 cents = 0;
    QString purpose;             // Kunden-Ref and Zweck, as free text
    QString creditor_reference;  // instead of purpose: an RF creditor reference alone
    QString debtor_name;
    QString debtor_iban;
    QDate execution;
};

// An order mapped: the transfer, or why it cannot go into a SEPA file.
struct SepaOrder {
    std::optional<SepaTransfer> transfer;
    QString refusal;
};

// Maps record (row rowid) to a transfer executed on execution when given,
// else on the order's date (Leer) when that is today or later, else on the
// first bank working day from today on.
SepaOrder MapSepaOrder(const PaymentRecord& record, qint64 rowid, QDate today,
                       std::optional<QDate> execution = std::nullopt);

// The order's date in Leer ("15.12.26" or "15.12.2026"), or an invalid date.
QDate OrderDate(const QString& leer);

// The texts of transfer that reach the bank otherwise than they are stored,
// one line each: "Empfänger: „Müller“ wird „Mueller“".
QStringList SepaTextChanges(const SepaTransfer& transfer);
