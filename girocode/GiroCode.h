#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "PaymentRecord.h"

// What an EPC QR code ("GiroCode", EPC069-12) says: a SEPA credit transfer
// ready for a banking app.
struct GiroCode {
    QString bic;  // empty: none
    QString name;
    QString iban;
    qint64 cents = 0;     // 0: no amount given
    QString reference;    // a structured creditor reference (RF…), or
    QString text;         // the purpose as text
    QString information;  // a note for the payer
};

// The payload of order's code: version 002, UTF-8, texts as the SEPA file
// has them. Empty with reason set when the order cannot be paid that way
// (no IBAN, an unfit amount, a text too long, more than 331 bytes).
QByteArray GiroCodePayload(const PaymentRecord& order, QString* reason);

// Reads and checks a payload: service tag BCD, version 001 or 002, character
// set 1 to 8, identification SCT, an IBAN with its check digits, an amount in
// EUR from 0.01 to 999,999,999.99, a name of at most 70 characters, and a
// reference or a text, not both. Nothing, with the reason in German, when
// any of it fails.
std::optional<GiroCode> ParseGiroCode(const QByteArray& payload, QString* reason);

// The order a code makes: payee, IBAN, BIC, the amount as the form writes
// it ("1234,56"), the text or reference as purpose, and today's date.
PaymentRecord OrderFromGiroCode(const GiroCode& code, const QString& today);

// What a code says, a line per field, for the user to see.
QString GiroCodeDescription(const GiroCode& code);
