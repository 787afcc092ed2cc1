#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

#include "GiroCode.h"

class PaymentTable;

// The GiroCodes of an invoice file, each checked: the codes that are
// payments, and for each other QR code the reason it is none.
struct InvoiceCodes {
    std::vector<GiroCode> codes;
    QStringList refusals;
};
InvoiceCodes GiroCodesIn(const QString& path);
// The same of payloads already read.
InvoiceCodes ParsedGiroCodes(const std::vector<QByteArray>& payloads);

// Inserts the order code makes into table, unsaved (today's date in Leer).
void InsertGiroCodeOrder(PaymentTable& table, const GiroCode& code);
