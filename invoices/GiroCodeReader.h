#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

// A file embedded in a PDF: its name and its bytes.
using EmbeddedFile = std::pair<QString, QByteArray>;

// The entry of the module that reads PDFs and pictures (Poppler and ZXing),
// loaded by the invoice reader only for them: an XML invoice is read
// quicker without. Reads the file at path: the QR codes on a picture or on
// the first pages of a PDF, and the files a PDF carries embedded (an
// e-invoice's XML), into codes and embedded; false with a German error when
// the file cannot be read.
extern "C" bool UeberweisReadPdfOrPicture(const QString* path, std::vector<QByteArray>* codes,
                                          std::vector<EmbeddedFile>* embedded, QString* error);

// The module's file name, in the program's module folder.
inline constexpr char kGiroCodeReaderModule[] = "girocode-reader.so";
// The invoice reader's program file name, in the same folder.
inline constexpr char kInvoiceReaderProgram[] = "rechnung-leser";
