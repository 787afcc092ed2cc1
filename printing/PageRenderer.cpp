/*
 * Draws interpreted printer pages as images or PDF pages. Positions stay in 1/360 inch until
 * PaintPage multiplies them by dpi / 360, so the same painting code serves the single image, the
 * stacked sheet and the PDF. PictureWidth sets the size of each picture and also the area
 * PaintPage fills, which keeps the two in step. WritePages chooses by file suffix: a PDF gets one
 * page per printed page, a PNG gets the sheet from RenderPages, which may stop early at a pixel
 * limit.
 */
#include "PageRenderer.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

#include "AppError.h"

namespace {

// A typewriter face: at 12 points its characters are 1/10 inch apart, the
// printer's 10 per inch.
QFont PrinterFont(double dpi) {
    // 12 points are 1/6 inch, so the size is dpi / 6 pixels: 16 at 96 dpi, 120 at 720. Given in
    // pixels, it does not depend on the resolution the device reports. Qt needs a size above zero,
    // hence the lower bound.
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Mono"), QStringLiteral("Courier New"),
                      QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(std::max(1, qRound(dpi / 6.0)));
    return font;
}

// Width of the picture in 1/360 inch: the paper, or, when text runs past its
// edge, up to that text and one column of room beside it.
int PictureWidth(const PrintedPage& page) {
    // A character at x = 3060 with width 36 ends at 3096, which makes the picture 3132 wide. One
    // ending exactly at 3060 leaves the paper width as it is.
    int right = kPaperWidth;
    for (const PlacedChar& c : page.chars) {
        right = std::max(right, c.x + c.width);
    }
    return right > kPaperWidth ? right + kColumnWidth : right;
}

// Qt stores the resolution per metre, and an inch is 0.0254 m: 96 dpi becomes 3780.
void SetResolution(QImage& image, double dpi) {
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
}

AppError NoPages() {
    return AppError(
        QStringLiteral("Die Druckdaten ergeben keine Seite: es gibt nichts zu zeigen."));
}

// Draws a vertical line every ten columns and a horizontal one every inch. The line at column 10
// is the left edge of the eleventh character, so its label is 11. Painted before the text, so the
// text lies on top; save and restore give the caller back its font and pen.
void PaintRulers(QPainter& painter, const PrintedPage& page, double scale, int width) {
    painter.save();
    QFont small = painter.font();
    small.setPixelSize(std::max(6, qRound(scale * 22)));
    painter.setFont(small);
    const QColor faint(215, 225, 240);
    const QColor label(150, 165, 190);
    for (int column = 10; column * kColumnWidth < width; column += 10) {
        const double x = column * kColumnWidth * scale;
        painter.setPen(faint);
        painter.drawLine(QPointF(x, 0), QPointF(x, page.bottom * scale));
        painter.setPen(label);
        painter.drawText(QPointF(x + 2, small.pixelSize()), QString::number(column + 1));
    }
    for (int y = kUnitsPerInch; y < page.bottom; y += kUnitsPerInch) {
        painter.setPen(faint);
        painter.drawLine(QPointF(0, y * scale), QPointF(width * scale, y * scale));
        painter.setPen(label);
        painter.drawText(QPointF(2, y * scale - 2), QStringLiteral("%1\"").arg(y / kUnitsPerInch));
    }
    painter.restore();
}

// Paints a page with the painter's origin at the paper's top left corner;
// scale turns 1/360 inch into device pixels.
void PaintPage(QPainter& painter, const PrintedPage& page, double dpi, bool rulers) {
    const double scale = dpi / kUnitsPerInch;
    const int width = PictureWidth(page);
    painter.fillRect(QRectF(0, 0, width * scale, page.bottom * scale), Qt::white);
    if (width > kPaperWidth) {
        // Past the paper's edge.
        const double edge = kPaperWidth * scale;
        painter.fillRect(QRectF(edge, 0, (width - kPaperWidth) * scale, page.bottom * scale),
                         QColor(255, 228, 228));
        painter.setPen(QPen(Qt::red, std::max(1.0, scale * 4), Qt::DashLine));
        painter.drawLine(QPointF(edge, 0), QPointF(edge, page.bottom * scale));
    }
    const QFont font = PrinterFont(dpi);
    painter.setFont(font);
    if (rulers) {
        PaintRulers(painter, page, scale, width);
    }
    // drawText takes the baseline, while a PlacedChar gives the top of its cell; the ascent leads
    // from one to the other.
    const double ascent = QFontMetricsF(font, painter.device()).ascent();
    QFont code_font = font;
    code_font.setPixelSize(std::max(4, qRound(scale * 14)));
    const QPen red(Qt::red, std::max(1.0, scale * 3));
    for (const PlacedChar& c : page.chars) {
        const QPointF at(c.x * scale, c.y * scale);
        if (c.mark == Mark::Unknown) {
            // A code the printer model does not know: a red box with its value.
            const QRectF box(at, QSizeF(kColumnWidth * scale, kColumnWidth * scale * 0.8));
            painter.setPen(red);
            painter.setFont(code_font);
            painter.drawRect(box);
            // Two hexadecimal digits, padded with zero: byte 27 shows as 1B.
            painter.drawText(box, Qt::AlignCenter,
                             QStringLiteral("%1").arg(int(c.ch), 2, 16, QChar(u'0')).toUpper());
            painter.setFont(font);
            continue;
        }
        // A character ending exactly on the paper's edge still counts as on the paper.
        const bool beyond = c.x + c.width > kPaperWidth;
        const bool wrapped = c.mark == Mark::Wrapped;
        painter.setPen(beyond || wrapped ? Qt::red : Qt::black);
        if (c.width == kColumnWidth) {
            painter.drawText(QPointF(at.x(), at.y() + ascent), QString(QChar(c.ch)));
        } else {
            // Another pitch: the letter as narrow or as wide as its cell.
            painter.save();
            // The origin moves to the character first, so the scaling stretches the letter and not
            // its position. A cell 18 wide gives a factor of 0.5; the height is unchanged.
            painter.translate(at.x(), at.y() + ascent);
            painter.scale(double(c.width) / kColumnWidth, 1.0);
            painter.drawText(QPointF(0, 0), QString(QChar(c.ch)));
            painter.restore();
        }
        if (wrapped) {
            // Underlined: the right margin moved it here.
            painter.setPen(red);
            const double base = at.y() + kDefaultLineSpacing * scale * 0.9;
            painter.drawLine(QPointF(at.x(), base), QPointF(at.x() + c.width * scale, base));
        }
    }
}

}  // namespace

QImage RenderPage(const PrintedPage& page, const RenderOptions& options) {
    const double scale = options.dpi / kUnitsPerInch;
    // Rounded up, so that a fraction of a pixel at the right or bottom edge is not cut off.
    QImage image(qCeil(PictureWidth(page) * scale), qCeil(page.bottom * scale),
                 QImage::Format_RGB32);
    SetResolution(image, options.dpi);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    PaintPage(painter, page, options.dpi, options.rulers);
    // The painter has to let go of the image before it is handed back.
    painter.end();
    return image;
}

QImage RenderPages(const std::vector<PrintedPage>& pages, const RenderOptions& options,
                   int* shown) {
    const double scale = options.dpi / kUnitsPerInch;
    const int gap = qRound(options.dpi / 8);
    // Sizes first, so the sheet is made once and never grows past its limit.
    int width = 1;
    int height = 0;
    size_t count = 0;
    for (const PrintedPage& page : pages) {
        // The sheet is as wide as its widest page so far, so one wide page raises the pixel count
        // of the pages above it as well.
        const int w = std::max(width, qCeil(PictureWidth(page) * scale));
        const int h = height + (count > 0 ? gap : 0) + qCeil(page.bottom * scale);
        // The first page is taken whatever its size, so a sheet for a non-empty list shows at
        // least one. The product is formed in 64 bits because it can exceed an int. Stopping at
        // the first page that does not fit means the pages shown are the leading ones, without
        // holes.
        if (count > 0 && qint64(w) * h > options.max_pixels) {
            break;
        }
        width = w;
        height = h;
        ++count;
    }
    if (shown) {
        *shown = static_cast<int>(count);
    }
    // Without pages this is a single grey pixel; a height of 0 would give a null image.
    QImage sheet(width, std::max(height, 1), QImage::Format_RGB32);
    SetResolution(sheet, options.dpi);
    sheet.fill(QColor(160, 160, 160));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::TextAntialiasing);
    int y = 0;
    for (size_t i = 0; i < count; ++i) {
        painter.save();
        painter.translate(0, y);
        // Set after the translation, so it is in the page's own coordinates; it keeps the painting
        // out of the gap and the grey beside a narrower page. restore() undoes both before the
        // next page.
        painter.setClipRect(QRectF(0, 0, PictureWidth(pages[i]) * scale, pages[i].bottom * scale));
        PaintPage(painter, pages[i], options.dpi, options.rulers);
        painter.restore();
        // Must advance by the same rounded height and gap as the sizing loop above, or the last
        // page would not end at the sheet's edge.
        y += qCeil(pages[i].bottom * scale) + gap;
    }
    painter.end();
    return sheet;
}

int WritePages(const std::vector<PrintedPage>& pages, const QString& path) {
    if (pages.empty()) {
        throw NoPages();
    }
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QStringLiteral("pdf")) {
        QPdfWriter writer(path);
        // Twice 360, so each printer unit is exactly two device pixels. With no margins, the
        // painter's origin is the paper's corner.
        writer.setResolution(720);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setCreator(QStringLiteral("ueberweis"));
        QPainter painter;
        for (size_t i = 0; i < pages.size(); ++i) {
            const QSizeF inches(PictureWidth(pages[i]) / double(kUnitsPerInch),
                                pages[i].bottom / double(kUnitsPerInch));
            // The size applies to a page not yet started, so it is set before begin() for the
            // first page and before newPage() for the others.
            writer.setPageSize(QPageSize(inches, QPageSize::Inch));
            if (i == 0) {
                if (!painter.begin(&writer)) {
                    throw AppError(
                        QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(path));
                }
            } else {
                writer.newPage();
            }
            PaintPage(painter, pages[i], writer.resolution(), true);
        }
        // Ended explicitly because the result tells whether the file was completed.
        if (!painter.end()) {
            throw AppError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(path));
        }
        return static_cast<int>(pages.size());
    }
    if (suffix != QStringLiteral("png")) {
        throw AppError(QStringLiteral("Die Vorschau wird als .png oder .pdf gespeichert, nicht als "
                                      "%1.")
                           .arg(path));
    }
    int shown = 0;
    // Returns how many pages the sheet holds, which can be fewer than were passed in.
    if (!RenderPages(pages, {}, &shown).save(path, "PNG")) {
        throw AppError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(path));
    }
    return shown;
}
