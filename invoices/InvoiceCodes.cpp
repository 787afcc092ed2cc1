/*
 * Sorts the QR payloads of an invoice into payments and reasons for refusal; a payload that does
 * not parse adds its reason and the loop goes on, so both lists can be filled or empty.
 */
#include "InvoiceCodes.h"

#include "Clock.h"
#include "InvoiceCommand.h"
#include "InvoiceFile.h"

InvoiceCodes GiroCodesIn(const QString& path) {
    return ParsedGiroCodes(ReadInvoiceFile(path).codes);
}

InvoiceCodes ParsedGiroCodes(const std::vector<QByteArray>& payloads) {
    InvoiceCodes found;
    for (const QByteArray& payload : payloads) {
        QString reason;
        if (std::optional<GiroCode> code = ParseGiroCode(payload, &reason)) {
            found.codes.push_back(std::move(*code));
        } else {
            found.refusals << reason;
        }
    }
    return found;
}

void InsertGiroCodeOrder(PaymentTable& table, const GiroCode& code) {
    InsertOrder(table, OrderFromGiroCode(code, TodayText()));
}
