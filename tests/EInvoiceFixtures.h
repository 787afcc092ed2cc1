#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Invoices for the tests, written as EN 16931 defines their fields, in UBL
// 2.1 and in UN/CEFACT CII: each a small, complete document.
struct InvoiceMeans {
    QString code = QStringLiteral("58");  // BT-81
    QString iban;                         // BT-84
    QString account_name;                 // BT-85
    QString bic;                          // BT-86
};

struct InvoiceFields {
    QString profile =
        QStringLiteral("urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0");
    QString number = QStringLiteral("R-2026-0815");
    QString type_code = QStringLiteral("380");
    bool credit_note = false;  // UBL: a CreditNote document
    QString issue_date = QStringLiteral("2026-12-01");
    QString due_date = QStringLiteral("2026-12-31");
    QString currency = QStringLiteral("EUR");
    QString seller = QStringLiteral("Stadtwerke Musterstadt GmbH");
    QString payee;  // BT-59; empty: none
    QString amount = QStringLiteral("1234.50");
    QString remittance;  // BT-83
    std::vector<InvoiceMeans> means = {{QStringLiteral("58"),
                                        QStringLiteral("DE02120300000000202051"), QString(),
                                        QStringLiteral("BYLADEM1001")}};
    bool card = false;
    bool mandate = false;  // a direct debit's mandate and the payer's account
};

QByteArray UblInvoice(const InvoiceFields& fields);
QByteArray CiiInvoice(const InvoiceFields& fields);
