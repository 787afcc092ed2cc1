// Speed of the payment table, the print job and the list export on tables of
// 10,000 and 100,000 records. Run: build/bench/table_bench

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <map>
#include <memory>

#include "BenchTables.h"
#include "ListExport.h"
#include "PaymentForm.h"
#include "PaymentTable.h"
#include "PrintJob.h"
#include "Sqlite.h"
#include "StoreFile.h"
#include "StoreStatements.h"

namespace {

// Tables kept open for the benchmarks of single operations.
std::map<int, std::unique_ptr<PaymentTable>> g_open_tables;

PaymentTable& OpenTable(int n) {
    auto& table = g_open_tables[n];
    if (!table) {
        table = std::make_unique<PaymentTable>();
        table->Open(TableWith(n));
    }
    return *table;
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgsProduct({BenchSizes()});
}

// Opening to the first record, keys read and every ordering sorted. Closing
// and freeing the table is timed apart, in BM_Close.
void BM_Open(benchmark::State& state) {
    const QString dir = TableWith(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto table = std::make_unique<PaymentTable>();
        table->Open(dir);
        benchmark::DoNotOptimize(table->RecordCount());
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Open)->Apply(Sizes)->Unit(benchmark::kMillisecond);

void BM_Close(benchmark::State& state) {
    const QString dir = TableWith(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<PaymentTable>();
        table->Open(dir);
        state.ResumeTiming();
        table.reset();
    }
}
BENCHMARK(BM_Close)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// The first search by name or ident after opening: opening sorts the
// indexes, so this is as quick as any later search.
void BM_FirstSearch(benchmark::State& state) {
    const QString dir = TableWith(static_cast<int>(state.range(0)));
    const bool by_name = state.range(1) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<PaymentTable>();
        table->Open(dir);
        state.ResumeTiming();
        if (by_name) {
            table->SelectIndex(QStringLiteral("IName"));
            table->FindNearest(QStringLiteral("Schulz"));
        } else {
            table->SelectIndex(QStringLiteral("IIdent"));
            benchmark::DoNotOptimize(table->FindKeyExact(QStringLiteral("4711")));
        }
        // Closing and freeing the table is no part of the search.
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstSearch)
    ->Apply([](benchmark::internal::Benchmark* b) {
        b->ArgsProduct({BenchSizes(), {0, 1}});
    })
    ->ArgNames({"n", "by_name"})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_CommitAndReload(benchmark::State& state) {
    PaymentTable& table = OpenTable(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        table.CommitAndReload();
    }
}
BENCHMARK(BM_CommitAndReload)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

void BM_FindKeyExact(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    PaymentTable& table = OpenTable(n);
    table.SelectIndex(QStringLiteral("IIdent"));
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.FindKeyExact(QString::number((i += 4999) % n)));
    }
}
BENCHMARK(BM_FindKeyExact)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

void BM_FindNearest(benchmark::State& state) {
    PaymentTable& table = OpenTable(static_cast<int>(state.range(0)));
    table.SelectIndex(QStringLiteral("IName"));
    int i = 0;
    for (auto _ : state) {
        table.FindNearest(QString::fromUtf8(kSurnames[i++ % 20]) + QStringLiteral(", Anna 5"));
    }
}
BENCHMARK(BM_FindNearest)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

void BM_SelectIndex(benchmark::State& state) {
    PaymentTable& table = OpenTable(static_cast<int>(state.range(0)));
    bool by_name = false;
    for (auto _ : state) {
        table.SelectIndex((by_name = !by_name) ? QStringLiteral("IName")
                                               : QStringLiteral("IIdent"));
    }
}
BENCHMARK(BM_SelectIndex)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

void BM_NextPriorFirstLast(benchmark::State& state) {
    PaymentTable& table = OpenTable(static_cast<int>(state.range(0)));
    table.MoveTo(table.RecordCount() / 2);
    int step = 0;
    for (auto _ : state) {
        switch (step++ % 4) {
            case 0:
                table.Next();
                break;
            case 1:
                table.Prior();
                break;
            case 2:
                table.First();
                break;
            case 3:
                table.Last();
                break;
        }
    }
}
BENCHMARK(BM_NextPriorFirstLast)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

void BM_Next(benchmark::State& state) {
    PaymentTable& table = OpenTable(static_cast<int>(state.range(0)));
    table.First();
    for (auto _ : state) {
        table.Next();
        if (table.AtEnd()) {
            table.First();
        }
    }
}
BENCHMARK(BM_Next)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

void BM_PrintJob(benchmark::State& state) {
    PaymentTable& table = OpenTable(static_cast<int>(state.range(0)));
    table.MoveTo(table.RecordCount() / 3);
    for (auto _ : state) {
        // What the print command does before the form goes out.
        table.CommitAndReload();
        benchmark::DoNotOptimize(PrintJob(table.Current(), QStringLiteral("/dev/null")));
    }
}
BENCHMARK(BM_PrintJob)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

void BM_SaveEdit(benchmark::State& state) {
    PaymentTable& table = OpenTable(static_cast<int>(state.range(0)));
    table.MoveTo(table.RecordCount() / 4);
    int i = 0;
    for (auto _ : state) {
        table.Edit();
        table.SetField(PaymentField::Betrag, QStringLiteral("%1,00").arg(++i));
        table.CommitAndReload();
    }
}
BENCHMARK(BM_SaveEdit)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// A new name that sorts a few rows further on: the row moves in the name
// index, and back again in the next iteration.
void BM_SaveRenamed(benchmark::State& state) {
    PaymentTable& table = OpenTable(static_cast<int>(state.range(0)));
    table.SelectIndex(QStringLiteral("IName"));
    table.MoveTo(table.RecordCount() / 4);
    const QString name = table.Field(PaymentField::Emp_Name);
    int i = 0;
    for (auto _ : state) {
        table.Edit();
        table.SetField(PaymentField::Emp_Name, ++i % 2 ? name + QStringLiteral("9") : name);
        table.CommitAndReload();
    }
}
BENCHMARK(BM_SaveRenamed)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// A new order entered and saved, then deleted: each goes into, or out of,
// all three orderings.
void BM_InsertAndDelete(benchmark::State& state) {
    PaymentTable& table = OpenTable(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        table.Insert();
        table.SetField(PaymentField::Emp_Name, QStringLiteral("Müller, Anna neu"));
        table.SetField(PaymentField::Ident, QStringLiteral("500"));
        table.CommitAndReload();
        table.Delete();
    }
}
BENCHMARK(BM_InsertAndDelete)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// The yardstick for saving: one UPDATE of one row in its own transaction,
// with the same full sync, on the same file.
void BM_BareUpdate(benchmark::State& state) {
    const QString dir = TableWith(static_cast<int>(state.range(0)));
    SqliteDb db(StoreFilePath(dir), SqliteDb::Mode::ReadWrite);
    db.Exec(QStringLiteral("PRAGMA synchronous = FULL"));
    SqliteStatement update =
        db.Prepare(QStringLiteral("UPDATE DATEN SET Betrag = ? WHERE rowid = 7"));
    int i = 0;
    for (auto _ : state) {
        db.Exec(QStringLiteral("BEGIN"));
        update.Bind(1, QStringLiteral("%1,00").arg(++i));
        update.Run();
        db.Exec(QStringLiteral("COMMIT"));
    }
}
BENCHMARK(BM_BareUpdate)->Apply(Sizes)->Unit(benchmark::kMillisecond);

void BM_ListExport(benchmark::State& state) {
    PaymentTable& table = OpenTable(static_cast<int>(state.range(0)));
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("Liste.txt"));
    for (auto _ : state) {
        ListExport(table, path);
    }
}
BENCHMARK(BM_ListExport)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// The list export against the stock sqlite3 command writing the same
// fixed-width lines, ordered by ident, into a file: both in every iteration,
// the export timed, "ratio" the export's time over the command's.
void BM_ListExportAgainstSqlite3(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    PaymentTable& table = OpenTable(n);
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("Liste.txt"));
    const QString query = QStringLiteral(
        "SELECT printf('%-56.56s | %-10.10s | %-13.13s | %s', Emp_Name, Emp_Bankleitz, "
        "Emp_Konto, Ident) FROM DATEN ORDER BY Ident");
    double export_total = 0;
    double command_total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QProcess command;
        command.setStandardOutputFile(out.filePath(QStringLiteral("sqlite3.txt")));
        command.start(QStringLiteral("sqlite3"), {StoreFilePath(TableWith(n)), query});
        if (!command.waitForFinished(60000) || command.exitCode() != 0) {
            state.SkipWithError("the sqlite3 command did not run");
            return;
        }
        command_total += timer.nsecsElapsed() / 1e9;
        timer.restart();
        ListExport(table, path);
        const double seconds = timer.nsecsElapsed() / 1e9;
        export_total += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["sqlite3_ms"] = 1000 * command_total / state.iterations();
    state.counters["ratio"] = export_total / command_total;
}
BENCHMARK(BM_ListExportAgainstSqlite3)
    ->Apply(Sizes)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The tables close before the application object goes.
    g_open_tables.clear();
    ForgetTables();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
