#pragma once

#include <QString>

#include <optional>

#include "Dialogs.h"
#include "EInvoice.h"
#include "InvoiceReport.h"
#include "PaymentRecord.h"

class PaymentTable;
class Store;

// What the command line decides beforehand that the window asks: the
// account to pay into when an invoice names several, and whether an
// invoice already there goes in again.
struct InvoiceAnswers {
    QString account_iban;  // empty: asked
    bool again = false;
    bool new_account = false;  // an account new for a payee paid before is taken unasked
};

// The order an invoice file makes, and what it was made from.
struct InvoiceOrder {
    PaymentRecord order;
    QString description;  // the invoice or code, a line per field
};

// Where the same invoice (seller and number) is already: an order of the
// table or an output of the journal whose reference or purpose names the
// number, to the invoice's payee, seller or account. Nothing when nowhere.
std::optional<QString> SameInvoiceFound(Store& store, const EInvoice& invoice);

// The order of an invoice file as the reader found it: its e-invoice
// (refused with the reason when it must not be paid by transfer; asked
// when it is there already, when it names several accounts, and when a
// GiroCode on it disagrees), else its GiroCode (asked when there are
// several). store, when given, is looked in for the same invoice. Nothing
// when the user chose not to; AppError when the file gives no order.
std::optional<InvoiceOrder> OrderFromInvoiceFile(Dialogs& dialogs, Store* store,
                                                 const QString& path, const InvoiceReport& read,
                                                 const InvoiceAnswers& answers);

// Inserts order into table, unsaved, for the user to complete; saved by
// moving on, as always.
void InsertOrder(PaymentTable& table, const PaymentRecord& order);

// "Rechnung lesen": asks for the file (a PDF, a picture or an e-invoice's
// XML), reads it in the invoice reader and inserts the order it makes.
// Returns whether an order went in.
bool ReadInvoiceIntoTable(Dialogs& dialogs, PaymentTable& table);
