/*
 * Paints pages of invoice-like text lines onto a PDF through QPainter, with all positions in dots
 * at 300 per inch.
 */
#include "InvoicePdf.h"

#include <QPainter>
#include <QPdfWriter>

void WriteInvoicePdf(const QString& path, const QImage& code, int code_page) {
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(300);
    QPainter painter(&pdf);
    for (int page = 0; page < 3; ++page) {
        if (page > 0) {
            pdf.newPage();
        }
        for (int line = 0; line < 40; ++line) {
            painter.drawText(200, 400 + line * 60,
                             QStringLiteral("Position %1   Arbeitspreis Strom   %2,00 EUR")
                                 .arg(page * 40 + line)
                                 .arg(line * 3));
        }
        if (page == code_page) {
            // 300 dots at this resolution are one inch, 25.4 mm; a code_page outside 0 to 2 draws
            // nothing.
            painter.drawImage(QRect(1900, 2900, 300, 300), code);
        }
    }
}
