// The payment table on a PostgreSQL server of the benchmark's own (over its
// local socket) beside the same table in an SQLite file, at 100,000 records:
// opening, a reload when nothing changed, a save, the searches, the list.
// Run: build/bench/server_bench (as root the server runs as user postgres).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "BenchTables.h"
#include "ListExport.h"
#include "PaymentTable.h"
#include "PgStore.h"
#include "PrivatePostgres.h"
#include "Store.h"

namespace {

constexpr int kRows = 100000;

QString g_server_table;

// Arg 0: the SQLite file; arg 1: the server.
QString Location(const benchmark::State& state) {
    return state.range(0) == 0 ? TableWith(kRows) : g_server_table;
}

void BothStores(benchmark::internal::Benchmark* b) {
    b->ArgName("server")->Arg(0)->Arg(1);
}

void BM_Open(benchmark::State& state) {
    for (auto _ : state) {
        PaymentTable table;
        table.Open(Location(state));
    }
}
BENCHMARK(BM_Open)->Apply(BothStores)->Unit(benchmark::kMillisecond);

void BM_CommitAndReloadUnchanged(benchmark::State& state) {
    PaymentTable table;
    table.Open(Location(state));
    for (auto _ : state) {
        table.CommitAndReload();
    }
}
BENCHMARK(BM_CommitAndReloadUnchanged)->Apply(BothStores)->Unit(benchmark::kMicrosecond);

void BM_Save(benchmark::State& state) {
    PaymentTable table;
    table.Open(Location(state));
    table.MoveTo(kRows / 4);
    int i = 0;
    for (auto _ : state) {
        table.Edit();
        table.SetField(PaymentField::Betrag, QStringLiteral("%1,00").arg(++i));
        table.CommitAndReload();
    }
}
BENCHMARK(BM_Save)->Apply(BothStores)->Unit(benchmark::kMillisecond);

void BM_Searches(benchmark::State& state) {
    PaymentTable table;
    table.Open(Location(state));
    for (auto _ : state) {
        table.SelectIndex(QStringLiteral("IIdent"));
        benchmark::DoNotOptimize(table.FindKeyExact(QStringLiteral("4711")));
        table.SelectIndex(QStringLiteral("IName"));
        table.FindNearest(QStringLiteral("Schulz"));
    }
}
BENCHMARK(BM_Searches)->Apply(BothStores)->Unit(benchmark::kMicrosecond);

void BM_ListExport(benchmark::State& state) {
    PaymentTable table;
    table.Open(Location(state));
    QTemporaryDir out;
    for (auto _ : state) {
        ListExport(table, out.filePath(QStringLiteral("Liste.txt")));
    }
}
BENCHMARK(BM_ListExport)->Apply(BothStores)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    PrivatePostgres server(/*durable=*/true);
    if (!server.Running()) {
        std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(server.Failure()));
        return 1;
    }
    g_server_table = server.Uri(QStringLiteral("bench"));
    std::unique_ptr<Store> source = OpenStore(TableWith(kRows));
    CopyToServerStore(*source, g_server_table);
    source.reset();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ForgetTables();
    return 0;
}
