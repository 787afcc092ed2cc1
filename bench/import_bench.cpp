// Speed of taking over an old Paradox table of 100,000 payment records.
// Run: build/bench/import_bench

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

extern "C" {
#include <paradox.h>
}

#include "ParadoxImport.h"
#include "ParadoxWriter.h"

namespace {

// Writes one old table of n generated rows before timing starts, then imports that same table in
// each iteration into a directory of its own. The count of written records is compared with n, so
// a partial import is reported as an error and not as a good time.
void BM_ImportParadox(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    QTemporaryDir tmp;
    const QString old_table = tmp.filePath(QStringLiteral("DATEN-alt.DB"));
    std::vector<std::vector<QByteArray>> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        // The bytes are code page 850, matching the 850 given to WriteParadoxTable: 0x81 is ü,
        // 0x94 ö, 0x84 ä. The values must stay in the order of the columns listed there. "Schäfer"
        // is split after \x84 because a hex escape would swallow the following "fe".
        rows.push_back({"M\x81ller, J\x81rgen " + QByteArray::number(i), "1234567890", "37040044",
                        "Sparkasse K\x94lnBonn", QByteArray::number(i % 9000) + ",50",
                        "RE 2004/" + QByteArray::number(i), "Honorar Gutachten",
                        "B\x81ro Sch\x84"
                        "fer & S\x94hne",
                        "88776655", "15.01.2004", QByteArray::number(i)});
    }
    WriteParadoxTable(old_table, 850,
                      {{"Emp_Name", pxfAlpha, 40},
                       {"Emp_Konto", pxfAlpha, 12},
                       {"Emp_Bankleitz", pxfAlpha, 8},
                       {"Emp_Inst", pxfAlpha, 40},
                       {"Betrag", pxfAlpha, 12},
                       {"Kunden-Ref", pxfAlpha, 27},
                       {"Zweck", pxfAlpha, 27},
                       {"Inhaber", pxfAlpha, 40},
                       {"Konto", pxfAlpha, 12},
                       {"Leer", pxfAlpha, 10},
                       {"Ident", pxfAlpha, 10}},
                      rows);
    int round = 0;
    for (auto _ : state) {
        // The counter gives neu0, neu1, neu2, so no round meets the records of an earlier one.
        const QString dir = tmp.filePath(QStringLiteral("neu%1").arg(round++));
        const ImportResult result = ImportParadoxTable(old_table, dir);
        if (result.written != n) {
            state.SkipWithError("records lost");
        }
    }
}
// The fixed count keeps the library from choosing its own number of these long rounds.
BENCHMARK(BM_ImportParadox)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
