#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The QR code of payload (error correction M, the smallest version that
// holds it), each module module_px pixels with the quiet zone of four
// modules around it. Raises AppError when the payload does not fit.
QImage QrCodeImage(const QByteArray& payload, int module_px);

// The same as PNG bytes.
QByteArray QrCodePng(const QByteArray& payload, int module_px);

// The same as an SVG drawing, one square per dark module.
QByteArray QrCodeSvg(const QByteArray& payload);
