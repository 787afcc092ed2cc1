#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

// The QR codes found on an invoice: a PDF (its first pages rendered finely
// enough for small codes) or an image (PNG, JPEG) as it is. Each code's
// payload as it stands, in the order found; empty when there is none. A file
// that cannot be read raises AppError.
std::vector<QByteArray> FindQrCodes(const QString& path);

// The QR codes in image.
std::vector<QByteArray> FindQrCodes(const QImage& image);

// How many pages of a PDF are looked at, and at what resolution.
inline constexpr int kScannedPages = 3;
inline constexpr int kScanDpi = 200;
// How long the pages of one PDF may take to draw: a damaged or deliberately
// nested one is given up after that.
inline constexpr int kMostScanMs = 10000;
