// An e-invoice to a saved order, each time the whole "ueberweis-db
// rechnung-lesen" command (process start, the invoice reader's own process
// and the question whether the invoice is there already included): an XRechnung
// in CII as XML, and a Factur-X PDF of three pages with that XML embedded and
// a GiroCode on its first page. "whole_ms" is the command's median,
// "reader_peak_MB" the invoice reader's largest resident size when run alone
// on the same file. Goals: the PDF under 300 ms, the XML under 50 ms, the
// reader under 150 MB.
// Run: build/bench/einvoice_bench

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "BenchTables.h"
#include "EInvoiceFixtures.h"
#include "GiroCode.h"
#include "GiroCodeImage.h"
#include "InvoicePdf.h"
#include "PaymentRecord.h"
#include "StoreFile.h"

namespace {

struct Invoices {
    QTemporaryDir dir;
    QString xml, pdf;
    bool made = false;
};

Invoices& Made() {
    static Invoices invoices;
    if (invoices.made) {
        return invoices;
    }
    invoices.xml = invoices.dir.filePath(QStringLiteral("xrechnung.xml"));
    QFile xml(invoices.xml);
    xml.open(QIODevice::WriteOnly);
    xml.write(CiiInvoice({}));
    xml.close();
    PaymentRecord order;
    order[PaymentField::Emp_Name] = QStringLiteral("Stadtwerke Musterstadt GmbH");
    order[PaymentField::Emp_Konto] = QStringLiteral("DE02120300000000202051");
    order[PaymentField::Betrag] = QStringLiteral("1234,50");
    order[PaymentField::Zweck] = QStringLiteral("R-2026-0815");
    QString reason;
    const QString bare = invoices.dir.filePath(QStringLiteral("bare.pdf"));
    WriteInvoicePdf(bare, QrCodeImage(GiroCodePayload(order, &reason), 8), 0);
    invoices.pdf = invoices.dir.filePath(QStringLiteral("rechnung.pdf"));
    QFile::copy(invoices.xml, invoices.dir.filePath(QStringLiteral("factur-x.xml")));
    QProcess::execute(QStringLiteral("qpdf"),
                      {bare, QStringLiteral("--add-attachment"),
                       invoices.dir.filePath(QStringLiteral("factur-x.xml")), QStringLiteral("--"),
                       invoices.pdf});
    CreateStore(invoices.dir.filePath(QStringLiteral("daten")));
    invoices.made = true;
    return invoices;
}

void BM_InvoiceToSavedOrder(benchmark::State& state) {
    Invoices& invoices = Made();
    const QString file = state.range(0) == 0 ? invoices.xml : invoices.pdf;
    std::vector<double> whole;
    for (auto _ : state) {
        // --nochmals: the same invoice goes in each time, after the question.
        const Run run =
            Measured(QStringLiteral(UEBERWEIS_DB), {QStringLiteral("rechnung-lesen"), file,
                                                    invoices.dir.filePath(QStringLiteral("daten")),
                                                    QStringLiteral("--nochmals")});
        if (run.exit_code != 0) {
            state.SkipWithError("ueberweis-db rechnung-lesen failed");
            return;
        }
        whole.push_back(run.seconds * 1e3);
        state.SetIterationTime(run.seconds);
    }
    std::vector<double> peaks;
    for (int i = 0; i < 3; ++i) {
        peaks.push_back(Measured(QStringLiteral(INVOICE_READER), {file}).peak_mb);
    }
    state.counters["whole_ms"] = Median(whole);
    state.counters["reader_peak_MB"] = Median(peaks);
}
BENCHMARK(BM_InvoiceToSavedOrder)
    ->ArgName("pdf")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
