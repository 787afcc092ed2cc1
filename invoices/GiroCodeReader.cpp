#include "GiroCodeReader.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <poppler-qt6.h>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <memory>

#include "GiroCodeScan.h"

namespace {

// An embedded file larger than this is no invoice's XML; an invoice holds a
// few files, and all of them together are read up to a limit.
constexpr qint64 kMostEmbeddedBytes = qint64(32) << 20;
constexpr int kMostEmbeddedFiles = 100;
constexpr qint64 kMostEmbeddedTotal = qint64(64) << 20;
// A picture larger than this is no scan or photo of an invoice: decoding it
// would take more memory than the reader has.
constexpr qint64 kMostPicturePixels = qint64(60) * 1000 * 1000;

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

bool IsPdf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}

std::vector<QByteArray> CodesIn(const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(),
                                ZXing::ImageFormat::Lum, static_cast<int>(grey.bytesPerLine()));
    std::vector<QByteArray> codes;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (result.isValid()) {
            const auto& bytes = result.bytes();
            codes.emplace_back(reinterpret_cast<const char*>(bytes.data()),
                               static_cast<qsizetype>(bytes.size()));
        }
    }
    return codes;
}

// Poppler tells of every flaw of a damaged PDF on standard error, in
// English, a million lines for some: none of it is for the user, who is
// told whether codes were found.
void KeepLibraryNotesQuiet() {
    static const bool quiet = [] {
        Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
        return true;
    }();
    (void)quiet;
}

bool TimeIsUp(const QVariant& deadline) {
    return deadline.value<const QDeadlineTimer*>()->hasExpired();
}

// The codes in the file at path, and a PDF's embedded files; an error text
// when it cannot be read.
std::vector<QByteArray> CodesIn(const QString& path, std::vector<EmbeddedFile>& embedded,
                                QString& error) {
    if (!QFileInfo(path).isFile()) {
        error = QStringLiteral("Die Datei %1 gibt es nicht.").arg(Native(path));
        return {};
    }
    if (!IsPdf(path)) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QSize size = reader.canRead() ? reader.size() : QSize();
        if (size.isValid() && qint64(size.width()) * size.height() > kMostPicturePixels) {
            error = QStringLiteral(
                        "Das Bild %1 ist mit %2 × %3 Bildpunkten zu groß, um darin einen GiroCode "
                        "zu suchen (höchstens %4 Millionen Bildpunkte); bitte mit kleinerer "
                        "Auflösung scannen.")
                        .arg(Native(path))
                        .arg(size.width())
                        .arg(size.height())
                        .arg(kMostPicturePixels / 1000000);
            return {};
        }
        const QImage image = reader.read();
        if (image.isNull() && size.isValid()) {
            error = QStringLiteral("Das Bild %1 lässt sich nicht lesen (beschädigt?).")
                        .arg(Native(path));
            return {};
        }
        if (image.isNull()) {
            error = QStringLiteral(
                        "Die Datei %1 ist weder ein PDF noch ein Bild, das sich "
                        "lesen lässt (PNG, JPEG).")
                        .arg(Native(path));
            return {};
        }
        return CodesIn(image);
    }
    KeepLibraryNotesQuiet();
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document || document->isLocked()) {
        error = QStringLiteral(
                    "Das PDF %1 lässt sich nicht öffnen (beschädigt oder mit "
                    "Kennwort geschützt).")
                    .arg(Native(path));
        return {};
    }
    // Only files small enough for an invoice's XML are taken, and only so
    // many: the sizes a PDF states may lie, what was read counts.
    qint64 embedded_total = 0;
    int looked_at = 0;
    for (Poppler::EmbeddedFile* file : document->embeddedFiles()) {
        if (++looked_at > kMostEmbeddedFiles || embedded_total > kMostEmbeddedTotal) {
            break;
        }
        if (file && file->isValid() && file->size() <= kMostEmbeddedBytes) {
            QByteArray data = file->data();
            embedded_total += data.size();
            if (data.size() <= kMostEmbeddedBytes && embedded_total <= kMostEmbeddedTotal) {
                embedded.emplace_back(file->name(), std::move(data));
            }
        }
    }
    const QDeadlineTimer deadline(kMostScanMs);
    // Codes stand on the first pages of an invoice; the rest is not looked at.
    for (int i = 0; i < std::min(document->numPages(), kScannedPages); ++i) {
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        if (!page) {
            continue;
        }
        const QImage image =
            page->renderToImage(kScanDpi, kScanDpi, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr,
                                nullptr, &TimeIsUp, QVariant::fromValue(&deadline));
        if (deadline.hasExpired()) {
            error = QStringLiteral(
                        "Das PDF %1 ließ sich nicht in %2 Sekunden lesen; es ist wohl beschädigt "
                        "oder zu verschachtelt.")
                        .arg(Native(path))
                        .arg(kMostScanMs / 1000);
            return {};
        }
        std::vector<QByteArray> codes = CodesIn(image);
        if (!codes.empty()) {
            return codes;
        }
    }
    return {};
}

}  // namespace

extern "C" bool UeberweisReadPdfOrPicture(const QString* path, std::vector<QByteArray>* codes,
                                          std::vector<EmbeddedFile>* embedded, QString* error) {
    // Nothing may be thrown across the module's edge.
    try {
        error->clear();
        *codes = CodesIn(*path, *embedded, *error);
        return error->isEmpty();
    } catch (const std::bad_alloc&) {
        *error = QStringLiteral(
                     "Die Rechnung %1 ist zu groß, um sie zu lesen: ausgepackt bräuchte sie mehr "
                     "Speicher, als dafür erlaubt ist. Ist sie beschädigt?")
                     .arg(Native(*path));
        return false;
    } catch (const std::exception& e) {
        *error = QStringLiteral("Beim Lesen der Rechnung ging etwas schief: %1")
                     .arg(QString::fromLocal8Bit(e.what()));
        return false;
    }
}
