// Reading the GiroCode of a three-page A4 PDF invoice, from opening the file
// to the inserted and saved order, with the code on the first page and on
// the last. "render_ms" is the time the same pages take to render alone,
// "render_share" its part of the whole. Goal: under one second.
// Run: build/bench/girocode_bench

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <poppler-qt6.h>

#include <algorithm>
#include <memory>

#include "BenchTables.h"
#include "GiroCode.h"
#include "GiroCodeImage.h"
#include "GiroCodeScan.h"
#include "InvoiceCodes.h"
#include "InvoicePdf.h"
#include "PaymentTable.h"
#include "StoreFile.h"

namespace {

// The invoice's order, whose code the PDF carries on code_page.
void WriteInvoice(const QString& path, int code_page) {
    PaymentRecord order;
    order[PaymentField::Emp_Name] = QStringLiteral("Stadtwerke Lüneburg GmbH");
    order[PaymentField::Emp_Konto] = QStringLiteral("DE89370400440532013000");
    order[PaymentField::Emp_Bankleitz] = QStringLiteral("COBADEFFXXX");
    order[PaymentField::Betrag] = QStringLiteral("318,40");
    order[PaymentField::Zweck] = QStringLiteral("Kundennummer 100234 Strom und Gas Dezember 2026");
    QString reason;
    WriteInvoicePdf(path, QrCodeImage(GiroCodePayload(order, &reason), 8), code_page);
}

void BM_InvoiceToOrder(benchmark::State& state) {
    const int code_page = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString invoice = dir.filePath(QStringLiteral("rechnung.pdf"));
    WriteInvoice(invoice, code_page);
    CreateStore(dir.path());
    PaymentTable table;
    table.Open(dir.path());
    std::vector<double> whole;
    std::vector<double> render;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const InvoiceCodes found = GiroCodesIn(invoice);
        if (found.codes.size() != 1) {
            state.SkipWithError("the code was not found");
            return;
        }
        InsertGiroCodeOrder(table, found.codes.front());
        table.CommitAndReload();
        whole.push_back(timer.nsecsElapsed() / 1e6);
        state.SetIterationTime(whole.back() / 1e3);

        // The same pages rendered alone.
        timer.restart();
        const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(invoice);
        for (int page = 0; page <= code_page; ++page) {
            document->page(page)->renderToImage(kScanDpi, kScanDpi);
        }
        render.push_back(timer.nsecsElapsed() / 1e6);
    }
    state.counters["whole_ms"] = Median(whole);
    state.counters["render_ms"] = Median(render);
    state.counters["render_share"] = Median(render) / Median(whole);
}
BENCHMARK(BM_InvoiceToOrder)
    ->Arg(0)
    ->Arg(2)
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
