#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

// The entry of the GiroCode reader, a module of its own that the program
// loads when an invoice is first read: Poppler and ZXing, which it needs,
// would slow down every start of the window. Reads the file at path, or
// image when path is null, into codes; false with a German error when the
// file cannot be read.
extern "C" bool UeberweisFindQrCodes(const QString* path, const QImage* image,
                                     std::vector<QByteArray>* codes, QString* error);

// The module's file name, in the program's module folder.
inline constexpr char kGiroCodeReaderModule[] = "girocode-reader.so";
