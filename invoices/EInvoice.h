#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// An account of the seller's to pay into (BG-17).
struct InvoiceAccount {
    QString iban;  // BT-84, without spaces
    QString name;  // BT-85
    QString bic;   // BT-86
};

// What an electronic invoice (EN 16931, in UBL 2.1 or UN/CEFACT CII) says
// about paying it; the terms of the standard noted beside each field.
struct EInvoice {
    enum class Syntax { Ubl, Cii };
    Syntax syntax = Syntax::Ubl;
    bool credit_note_root = false;  // a UBL CreditNote document
    QString profile;                // BT-24, the profile the invoice follows
    QString number;                 // BT-1
    QString issue_date;             // BT-2, as "2026-12-15"
    QString type_code;              // BT-3
    QString currency;               // BT-5
    QString due_date;               // BT-9, as "2026-12-15"; empty: none
    QString seller_name;            // BT-27
    QString payee_name;             // BT-59; empty: the seller is paid
    QString due_amount;             // BT-115 as written, "1234.50"
    QString remittance;             // BT-83
    std::vector<QString> means;     // BT-81 of each payment instruction
    bool card = false;              // BG-18: paid by card
    bool mandate = false;           // BG-19: collected by direct debit
    std::vector<InvoiceAccount> accounts;
};

// Reads an invoice document. Nothing, with the reason in German in error,
// when xml is no EN 16931 invoice or credit note, is damaged, or carries a
// DTD (invoices have none; refused before parsing, and no entity is
// expanded nor anything loaded from the network).
std::optional<EInvoice> ParseEInvoice(const QByteArray& xml, QString* error);

// Whether xml looks like an invoice document at all (its root element), for
// choosing among the files embedded in a PDF.
bool LooksLikeEInvoice(const QByteArray& xml);

// The most an invoice document may hold: far more than any real one with
// its attachments.
inline constexpr qint64 kMostInvoiceXmlBytes = qint64(32) << 20;
