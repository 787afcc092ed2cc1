#pragma once

#include <QByteArray>

// Invoice files made to exhaust the reader, for the tests of its limits.

// A PDF of one empty page with count embedded files, each of unpacked_bytes
// zeros, deflated (a few KB for a GB); no file states its size.
QByteArray PdfWithEmbeddedZeros(int count, qint64 unpacked_bytes);

// The head of a PNG picture of width × height grey pixels, with its first
// row only: a reader learns its size from it.
QByteArray PngHead(quint32 width, quint32 height);
