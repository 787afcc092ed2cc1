// Speed and memory of the print preview on a print file of 1,000 forms.
// Run: build/bench/preview_bench (peak memory is reported as "peak_MB").

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <sys/resource.h>

#include "EscpPage.h"
#include "PageRenderer.h"
#include "PaymentForm.h"

namespace {

// Concatenates the printer bytes of a thousand differing forms into one document, which the
// benchmarks build once, outside their timed loops. One benchmark times the interpretation alone,
// the others interpretation and file writing together, so their difference approximates the cost
// of the writing.
QByteArray ThousandForms() {
    QByteArray bytes;
    for (int i = 0; i < 1000; ++i) {
        PaymentRecord record;
        record[PaymentField::Emp_Name] = QStringLiteral("Müller, Jürgen %1").arg(i);
        record[PaymentField::Emp_Konto] = QStringLiteral("DE89370400440532013000");
        record[PaymentField::Emp_Bankleitz] = QStringLiteral("37040044");
        record[PaymentField::Emp_Inst] = QStringLiteral("Commerzbank Köln");
        // Amounts grow from 0,50 to 6993,50, so the texts vary in length.
        record[PaymentField::Betrag] = QStringLiteral("%1,50").arg(i * 7);
        record[PaymentField::Zweck] = QStringLiteral("Rechnung %1").arg(i);
        record[PaymentField::Leer] = QStringLiteral("15.12.26");
        record[PaymentField::Ident] = QString::number(i);
        bytes += PaymentFormBytes(record);
    }
    return bytes;
}

// Linux gives ru_maxrss in kilobytes, hence the division by 1024. It is the high-water mark of the
// whole process and never falls, so a benchmark run later also shows the peaks of earlier ones;
// run one alone for its own figure.
void ReportPeak(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = usage.ru_maxrss / 1024.0;
}

void BM_InterpretThousandForms(benchmark::State& state) {
    const QByteArray bytes = ThousandForms();
    for (auto _ : state) {
        // Keeps the compiler from dropping the unused result.
        benchmark::DoNotOptimize(InterpretEscpDocument(bytes));
    }
    ReportPeak(state);
}
BENCHMARK(BM_InterpretThousandForms)->Unit(benchmark::kMillisecond);

// The whole command's work: the page model, then the picture file.
void BM_ThousandFormsToFile(benchmark::State& state, const char* file_name) {
    const QByteArray bytes = ThousandForms();
    QTemporaryDir tmp;
    for (auto _ : state) {
        WritePages(InterpretEscpDocument(bytes).pages,
                   tmp.filePath(QString::fromLatin1(file_name)));
    }
    ReportPeak(state);
}
// The name png only labels the result; "a.png" is what arrives as file_name.
BENCHMARK_CAPTURE(BM_ThousandFormsToFile, png, "a.png")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ThousandFormsToFile, pdf, "a.pdf")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
