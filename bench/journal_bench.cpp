// The print journal: one entry per print against a bare insert of the same
// row with the same full sync (both in every iteration; "ratio" is the
// journal's time over the bare insert's), and the reprint question's lookup
// in a journal of 1,000,000 prints. Run: build/bench/journal_bench

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "BenchTables.h"
#include "JournalTable.h"
#include "JournalTexts.h"
#include "PaymentTable.h"
#include "RecordJournal.h"
#include "Sqlite.h"
#include "StoreFile.h"

namespace {

JournalEntry EntryFor(PaymentTable& table) {
    return MakeJournalEntry(table.Current(), table.CurrentRowId(), QStringLiteral("/dev/lp0"),
                            Sha256Hex(QByteArray(2000, 'x')));
}

void BM_JournalInsertAgainstBareInsert(benchmark::State& state) {
    const QString dir = TableWith(10000);
    PaymentTable table;
    table.Open(dir);
    table.OutputJournal().FinishPrint(
        table.OutputJournal().BeginPrint(EntryFor(table)));  // the journal exists from here on
    SqliteDb bare(StoreFilePath(dir), SqliteDb::Mode::ReadWrite);
    bare.Exec(QStringLiteral("PRAGMA synchronous = FULL"));
    SqliteStatement insert = bare.Prepare(
        QStringLiteral("INSERT INTO DRUCKPROTOKOLL (%1) VALUES (?,?,?,?,?,?,?,?,?,?,?)")
            .arg(JournalColumnList()));
    const QStringList values = JournalValues(EntryFor(table));
    double journal_total = 0;
    double bare_total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        bare.Exec(QStringLiteral("BEGIN"));
        for (int i = 0; i < values.size(); ++i) {
            insert.Bind(i + 1, values[i]);
        }
        insert.Run();
        insert.Reset();
        bare.Exec(QStringLiteral("COMMIT"));
        bare_total += timer.nsecsElapsed() / 1e9;
        timer.restart();
        table.OutputJournal().FinishPrint(table.OutputJournal().BeginPrint(EntryFor(table)));
        const double seconds = timer.nsecsElapsed() / 1e9;
        journal_total += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["bare_ms"] = 1000 * bare_total / state.iterations();
    state.counters["ratio"] = journal_total / bare_total;
}
BENCHMARK(BM_JournalInsertAgainstBareInsert)
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

// The lookup before every print, with a million prints in the journal.
void BM_ReprintLookup(benchmark::State& state) {
    const QString dir = TableWith(10000);
    PaymentTable table;
    table.Open(dir);
    table.OutputJournal().FinishPrint(table.OutputJournal().BeginPrint(EntryFor(table)));
    {
        SqliteDb db(StoreFilePath(dir), SqliteDb::Mode::ReadWrite);
        db.Exec(QStringLiteral("BEGIN"));
        SqliteStatement insert = db.Prepare(
            QStringLiteral("INSERT INTO DRUCKPROTOKOLL (%1) VALUES (?,?,?,?,?,?,?,?,?,?,?)")
                .arg(JournalColumnList()));
        QStringList values = JournalValues(EntryFor(table));
        for (int i = 0; i < state.range(0); ++i) {
            values[3] = QString::number(i % 10000);  // Ident
            values[5] = QStringLiteral("%1,00").arg(i % 977);
            for (int v = 0; v < values.size(); ++v) {
                insert.Bind(v + 1, values[v]);
            }
            insert.Run();
            insert.Reset();
        }
        db.Exec(QStringLiteral("COMMIT"));
    }
    table.CommitAndReload();
    table.MoveTo(4711);
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.OutputJournal().LastPrintOf(OrderOf(table.Current())));
    }
}
BENCHMARK(BM_ReprintLookup)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ForgetTables();
    return 0;
}
