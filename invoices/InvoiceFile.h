#pragma once

#include <QString>

#include "InvoiceReport.h"

// Reads an invoice file from outside (a PDF, a picture or an e-invoice's
// XML) in the invoice reader, a process of its own with bounded memory and
// time: its QR codes and its e-invoice. A file that is missing, no regular
// file, too large, or that the reader cannot get through raises AppError
// with a German message; the program goes on.
InvoiceReport ReadInvoiceFile(const QString& path);

// The most an invoice file may hold, and the reader's limits.
inline constexpr qint64 kMostInvoiceFileBytes = qint64(100) << 20;
inline constexpr qint64 kInvoiceReaderMemory = qint64(1) << 30;
inline constexpr int kInvoiceReaderSeconds = 20;
