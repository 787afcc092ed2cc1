// The invoice reader: a program of its own that the window and ueberweis-db
// start for every invoice file from outside, within limits of memory and
// time (LimitedChild). It reads the file named by its one argument and
// writes what it found as a report to standard output. Whatever a file does
// to it, the program that started it only sees it end.

#include <QCoreApplication>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <new>

#include <cstdio>

#include "EInvoice.h"
#include "GiroCodeReader.h"
#include "InvoiceReport.h"
#include "RuntimeLibrary.h"

namespace {

struct PdfReaderApi {
    UEBERWEIS_FUNCTION_SLOT(UeberweisReadPdfOrPicture)
};

PdfReaderApi LoadPdfReader() {
    const QString path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() +
                         QStringLiteral("/") + QString::fromLatin1(kGiroCodeReaderModule);
    RuntimeLibrary library(QFile::encodeName(path).constData(),
                           QStringLiteral("Zum Lesen von PDFs und Bildern fehlt %1; bitte das "
                                          "Paket ueberweis neu installieren.")
                               .arg(path));
    PdfReaderApi api{};
    library.Take(api.UeberweisReadPdfOrPicture, "UeberweisReadPdfOrPicture");
    library.RequireAll(QStringLiteral("%1 gehört zu einer anderen Version des Programms; bitte "
                                      "das Paket ueberweis neu installieren.")
                           .arg(path));
    return api;
}

// An XML document, not a picture: its first character, past a byte order
// mark and white space, opens a tag (in UTF-16 too, which the parse refuses
// by name).
bool IsXml(const QByteArray& head) {
    QByteArray text = head.startsWith("\xEF\xBB\xBF") ? head.mid(3) : head;
    if (text.startsWith("\xFF\xFE") || text.startsWith("\xFE\xFF")) {
        text = text.mid(2);
    }
    return text.replace('\0', QByteArray()).trimmed().startsWith('<');
}

void ReadInvoiceXml(const QByteArray& xml, const QString& source, InvoiceReport& report) {
    QString problem;
    if (std::optional<EInvoice> invoice = ParseEInvoice(xml, &problem)) {
        report.invoice = std::move(invoice);
        report.invoice_source = source;
    } else {
        report.invoice_problem = problem;
        report.invoice_source = source;
    }
}

// Of the files a PDF carries, the invoice: the one named as ZUGFeRD and
// Factur-X name it, else the first that is one.
void ReadEmbeddedInvoice(const std::vector<EmbeddedFile>& embedded, InvoiceReport& report) {
    const EmbeddedFile* chosen = nullptr;
    for (const EmbeddedFile& file : embedded) {
        const QString name = file.first.toLower();
        const bool named = name == QStringLiteral("factur-x.xml") ||
                           name == QStringLiteral("zugferd-invoice.xml") ||
                           name == QStringLiteral("xrechnung.xml");
        if (LooksLikeEInvoice(file.second) && (named || !chosen)) {
            chosen = &file;
            if (named) {
                break;
            }
        }
    }
    if (chosen) {
        ReadInvoiceXml(chosen->second, chosen->first, report);
    }
}

InvoiceReport Read(const QString& path) {
    InvoiceReport report;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        report.error = QStringLiteral("Die Datei %1 kann nicht gelesen werden.")
                           .arg(QDir::toNativeSeparators(path));
        return report;
    }
    const QByteArray head = file.peek(1024);
    if (!head.startsWith("%PDF-") && IsXml(head)) {
        if (file.size() > kMostInvoiceXmlBytes) {
            report.invoice_problem = QStringLiteral("Sie ist mit %1 MB zu groß für eine Rechnung.")
                                         .arg(file.size() >> 20);
            return report;
        }
        ReadInvoiceXml(file.readAll(), QString(), report);
        return report;
    }
    file.close();
    std::vector<EmbeddedFile> embedded;
    QString error;
    if (!LoadPdfReader().UeberweisReadPdfOrPicture(&path, &report.codes, &embedded, &error)) {
        report.error = error;
        return report;
    }
    ReadEmbeddedInvoice(embedded, report);
    return report;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("Aufruf: rechnung-leser DATEI\n", stderr);
        return 2;
    }
    InvoiceReport report;
    try {
        report = Read(QFile::decodeName(argv[1]));
    } catch (const AppError& e) {
        report.error = e.Message();
    } catch (const std::bad_alloc&) {
        report = {};
        report.error = QStringLiteral(
            "Die Rechnung ist zu groß, um sie zu lesen: ausgepackt bräuchte sie mehr Speicher, "
            "als dafür erlaubt ist. Ist sie beschädigt?");
    }
    const QByteArray written = WrittenReport(report);
    std::fwrite(written.constData(), 1, static_cast<size_t>(written.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
