#pragma once

#include <QImage>
#include <QString>

// An invoice as a PDF of three A4 pages with lines of text, and code (a QR
// code's picture) about 25 mm wide at the foot of page code_page (0-based;
// -1 for none), as on real invoices. For the tests and the benchmark.
void WriteInvoicePdf(const QString& path, const QImage& code, int code_page);
