// The print journal: one entry per print against a bare insert of the same
// row with the same full sync (both in every iteration; "ratio" is the
// journal's time over the bare insert's), the reprint question's lookup and
// the known-account check in a journal of 1,000,000 prints. Run:
// build/bench/journal_bench

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "BenchTables.h"
#include "JournalTable.h"
#include "JournalTexts.h"
#include "KnownAccounts.h"
#include "PaymentTable.h"
#include "RecordJournal.h"
#include "Sqlite.h"
#include "StoreFile.h"

namespace {

// "?,?,…" for every column of the journal.
QString Marks() {
    QStringList marks;
    for (qsizetype i = 0; i < kJournalColumns.size(); ++i) {
        marks << QStringLiteral("?");
    }
    return marks.join(u',');
}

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
    SqliteStatement insert =
        bare.Prepare(QStringLiteral("INSERT INTO DRUCKPROTOKOLL (%1) VALUES (%2)")
                         .arg(JournalColumnList(), Marks()));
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

// A journal of count prints to 20,000 payees, each paid to an account of
// its own (a few to two), beside a table of 10,000 orders.
QString TableWithJournal(int count, PaymentTable& table) {
    const QString dir = TableWith(10000);
    table.Open(dir);
    table.OutputJournal().FinishPrint(table.OutputJournal().BeginPrint(EntryFor(table)));
    {
        SqliteDb db(StoreFilePath(dir), SqliteDb::Mode::ReadWrite);
        // The journal's indexes are filled in random order: a large cache
        // keeps the million inserts from reading the file again and again.
        db.Exec(QStringLiteral("PRAGMA cache_size = -400000"));
        db.Exec(QStringLiteral("BEGIN"));
        SqliteStatement insert =
            db.Prepare(QStringLiteral("INSERT INTO DRUCKPROTOKOLL (%1) VALUES (%2)")
                           .arg(JournalColumnList(), Marks()));
        JournalEntry entry = EntryFor(table);
        for (int i = 0; i < count; ++i) {
            const int payee = i % 20000;
            entry.ident = QString::number(i % 10000);
            entry.betrag = QStringLiteral("%1,00").arg(i % 977);
            entry.name = QStringLiteral("Lieferant Nr. %1 GmbH").arg(payee);
            entry.creditor_iban =
                QStringLiteral("DE%1").arg(payee * 2 + (i % 97 == 0 ? 1 : 0), 20, 10, QChar(u'0'));
            const QStringList values = JournalValues(entry);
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
    return dir;
}

// The lookup before every print, with a million prints in the journal.
void BM_ReprintLookup(benchmark::State& state) {
    PaymentTable table;
    TableWithJournal(int(state.range(0)), table);
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.OutputJournal().LastPrintOf(OrderOf(table.Current())));
    }
}
BENCHMARK(BM_ReprintLookup)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The known-account check before every output and as the account is typed,
// with a million prints in the journal: a payee of 50 prints to two
// accounts, asked about a third. "ratio" is its time over the reprint
// lookup's, measured in the same run.
void BM_KnownAccountCheck(benchmark::State& state) {
    PaymentTable table;
    TableWithJournal(int(state.range(0)), table);
    const JournalOrder order = OrderOf(table.Current());
    QElapsedTimer timer;
    double floor_total = 0;
    double check_total = 0;
    for (auto _ : state) {
        timer.start();
        benchmark::DoNotOptimize(table.OutputJournal().LastPrintOf(order));
        floor_total += timer.nsecsElapsed() / 1e9;
        timer.restart();
        const AccountNews news =
            AccountNewsOf(table.OutputJournal(), QStringLiteral("LIEFERANT NR. 4711 G.m.b.H."),
                          QStringLiteral("DE12345678901234567890"));
        const double seconds = timer.nsecsElapsed() / 1e9;
        check_total += seconds;
        state.SetIterationTime(seconds);
        if (!news.NewForKnownPayee()) {
            state.SkipWithError("the payee is not known");
        }
    }
    state.counters["ratio"] = check_total / floor_total;
}
BENCHMARK(BM_KnownAccountCheck)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ForgetTables();
    return 0;
}
