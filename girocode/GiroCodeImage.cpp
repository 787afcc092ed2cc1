/*
 * Draws a payload as a QR code, either as pixels or as SVG text. Both ways call Encode for the
 * grid of modules, walk it row by row and paint just the dark ones on a white ground, shifted by
 * the quiet zone; the PNG is the pixel image saved to memory. The functions of libqrencode are
 * reached through a table of pointers, so a missing library shows up when a code is drawn.
 */
#include "GiroCodeImage.h"

#include <QBuffer>
#include <QPainter>

#include <qrencode.h>

#include <memory>

#include "AppError.h"
#include "RuntimeLibrary.h"

namespace {

// libqrencode, loaded when a code is first drawn: most starts draw none.
#define UEBERWEIS_QRENCODE_FUNCTIONS(X) \
    X(QRcode_encodeData)                \
    X(QRcode_free)

// One pointer for each name in the list above. LoadQrencode fills the table from the same list, so
// a further function needs to be added only there.
struct QrencodeApi {
    UEBERWEIS_QRENCODE_FUNCTIONS(UEBERWEIS_FUNCTION_SLOT)
};

QrencodeApi LoadQrencode() {
    RuntimeLibrary library("libqrencode.so.4",
                           QStringLiteral("Für den GiroCode fehlt die Bibliothek libqrencode "
                                          "(Paket libqrencode4)."));
    QrencodeApi api{};
    UEBERWEIS_QRENCODE_FUNCTIONS(UEBERWEIS_TAKE_FUNCTION)
    library.RequireAll(QStringLiteral("Die Bibliothek libqrencode ist zu alt für den GiroCode."));
    return api;
}

const QrencodeApi& Qrencode() {
    return LoadOnce(&LoadQrencode);
}

constexpr int kQuietModules = 4;

// libqrencode allocated the code, so its own function has to release it, not delete.
struct QrDeleter {
    void operator()(QRcode* code) const { Qrencode().QRcode_free(code); }
};

std::unique_ptr<QRcode, QrDeleter> Encode(const QByteArray& payload) {
    // Version 0 lets the library choose the smallest symbol that holds the bytes. It returns null
    // when it cannot build one, which becomes the AppError below.
    std::unique_ptr<QRcode, QrDeleter> code(Qrencode().QRcode_encodeData(
        static_cast<int>(payload.size()),
        reinterpret_cast<const unsigned char*>(payload.constData()), 0, QR_ECLEVEL_M));
    if (!code) {
        throw AppError(
            QStringLiteral("Der QR-Code ließ sich nicht bilden (%1 Bytes).").arg(payload.size()));
    }
    return code;
}

// The grid has one byte per module, row after row: x 3, y 2 at width 21 is byte 45. Only the
// lowest bit says dark; the others must be masked out.
bool Dark(const QRcode& code, int x, int y) {
    return (code.data[y * code.width + x] & 1) != 0;
}

}  // namespace

QImage QrCodeImage(const QByteArray& payload, int module_px) {
    const auto code = Encode(payload);
    // The quiet zone counts on both sides: 21 modules at 6 pixels give (21 + 8) * 6 = 174 pixels.
    const int side = (code->width + 2 * kQuietModules) * module_px;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            if (Dark(*code, x, y)) {
                painter.fillRect((x + kQuietModules) * module_px, (y + kQuietModules) * module_px,
                                 module_px, module_px, Qt::black);
            }
        }
    }
    return image;
}

QByteArray QrCodePng(const QByteArray& payload, int module_px) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QrCodeImage(payload, module_px).save(&buffer, "PNG");
    return png;
}

QByteArray QrCodeSvg(const QByteArray& payload) {
    const auto code = Encode(payload);
    // The drawing's unit is one module, and each is printed half a millimetre wide: 21 modules
    // make a side of 29 units, or 14.5 mm.
    const int side = code->width + 2 * kQuietModules;
    QByteArray svg = QStringLiteral(
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %1\" "
                         "width=\"%2mm\" height=\"%2mm\" shape-rendering=\"crispEdges\">\n"
                         "<rect width=\"%1\" height=\"%1\" fill=\"#fff\"/>\n<path d=\"")
                         .arg(side)
                         .arg(side * 0.5)
                         .toUtf8();
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            if (Dark(*code, x, y)) {
                // All squares go into one path. The module at 0, 0 becomes "M4 4h1v1h-1z", a
                // closed unit square behind the quiet zone.
                svg += QStringLiteral("M%1 %2h1v1h-1z")
                           .arg(x + kQuietModules)
                           .arg(y + kQuietModules)
                           .toUtf8();
            }
        }
    }
    svg += "\" fill=\"#000\"/>\n</svg>\n";
    return svg;
}
