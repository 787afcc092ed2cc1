#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

#include "EInvoice.h"

// What the invoice reader found in a file, as it reports it to the program
// that started it: the payloads of the QR codes, the e-invoice (or why the
// invoice document found is unfit), and an error when the file could not
// be read at all.
struct InvoiceReport {
    std::vector<QByteArray> codes;
    std::optional<EInvoice> invoice;
    QString invoice_source;   // the embedded file's name; empty for an XML file
    QString invoice_problem;  // an invoice document was there but could not be read
    QString error;
};

// The report as the reader writes it (JSON), and back; the reading gives
// nothing for bytes that are no report.
QByteArray WrittenReport(const InvoiceReport& report);
std::optional<InvoiceReport> ReadReport(const QByteArray& bytes);
