#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "Dialogs.h"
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

// Showing the current order's GiroCode: the code as a picture large enough to
// scan from the screen, its payload beside it, and a note when the journal
// holds the order as printed or exported (showing is neither). Raises
// AppError with the reason when the order cannot be paid that way.
ImageRequest CurrentOrderGiroCode(PaymentTable& table);
