// 10,000 payment orders into a SEPA file (pain.001.001.09), checked against
// the schema and written, against the npm package "sepa" (version 3)
// writing the same 10,000 transfers under Node.js in the same run.
// "node_ms" is the Node.js side's own time for building and writing the
// document (its start and module loading left out), "ratio" ours over it;
// "schema_ms" is our share spent checking the schema. BM_SepaFileJournaled
// journals each order in a real table's journal as the program does (each
// entry committed at once, begun and then finished).
// The Node.js side runs when UEBERWEIS_SEPA_NODE names a folder where
// "npm install sepa@3" was done (bench/sepa-node.sh does it).
// BM_SepaCommandProcess measures the whole "ueberweis-db sepa" process
// against the whole Node.js process, each with its start.
// Run: build/bench/sepa_bench (peak memory is reported as "peak_MB").

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "BenchTables.h"
#include "NoDialogs.h"
#include "PaymentTable.h"
#include "RecordInserter.h"
#include "SepaCommand.h"
#include "SepaDocument.h"
#include "SepaSchema.h"
#include "Sqlite.h"
#include "StoreFile.h"
#include "StoreStatements.h"

namespace {

constexpr int kOrders = 10000;

// Orders as the window keeps them: amounts with a comma, umlauts in names.
std::vector<std::pair<PaymentRecord, qint64>> Orders() {
    std::vector<std::pair<PaymentRecord, qint64>> orders;
    for (int i = 0; i < kOrders; ++i) {
        PaymentRecord record;
        record[PaymentField::Emp_Name] = QStringLiteral("Empfänger %1").arg(i);
        record[PaymentField::Emp_Konto] = QStringLiteral("DE89370400440532013000");
        record[PaymentField::Emp_Bankleitz] = QStringLiteral("COBADEFFXXX");
        record[PaymentField::Betrag] = QStringLiteral("%1,34").arg(12 + i);
        record[PaymentField::Kunden_Ref] = QStringLiteral("E2E-%1").arg(i);
        record[PaymentField::Zweck] = QStringLiteral("Rechnung %1").arg(i);
        record[PaymentField::Inhaber] = QStringLiteral("Büro Nord");
        record[PaymentField::Konto] = QStringLiteral("DE02120300000000202051");
        record[PaymentField::Leer] = QStringLiteral("16.12.26");
        record[PaymentField::Ident] = QString::number(i + 1);
        orders.push_back({record, i + 1});
    }
    return orders;
}

// A journal that holds nothing: the file alone is measured.
class NoJournal : public Journal {
  public:
    std::vector<qint64> BeginPrints(const std::vector<JournalEntry>& entries) override {
        std::vector<qint64> numbers;
        for (size_t i = 0; i < entries.size(); ++i) {
            numbers.push_back(++number_);
        }
        return numbers;
    }
    void FinishPrints(const std::vector<qint64>&) override {}
    void ForgetPrints(const std::vector<qint64>&) override {}
    std::vector<std::optional<JournalEntry>> LastPrintsOf(
        const std::vector<JournalOrder>& orders) override {
        return std::vector<std::optional<JournalEntry>>(orders.size());
    }
    std::optional<std::vector<qint64>> BeginPrintsIfNewest(const std::vector<JournalEntry>& entries,
                                                           const std::vector<qint64>&) override {
        return BeginPrints(entries);
    }

  private:
    qint64 number_ = 0;
};

// The Node.js side's milliseconds for one document, or a negative number
// when it is not installed.
double NodeMilliseconds(const QString& out) {
    const QByteArray folder = qgetenv("UEBERWEIS_SEPA_NODE");
    if (folder.isEmpty()) {
        return -1;
    }
    QProcess node;
    node.setWorkingDirectory(QString::fromLocal8Bit(folder));
    node.start(QStringLiteral("node"),
               {QStringLiteral(SEPA_NODE_SCRIPT), QString::number(kOrders), out});
    if (!node.waitForFinished(120000) || node.exitCode() != 0) {
        return -1;
    }
    return node.readAllStandardOutput().trimmed().toDouble();
}

void Export(benchmark::State& state, const std::function<Journal&()>& fresh_journal) {
    const auto orders = Orders();
    QTemporaryDir dir;
    NoDialogs dialogs;
    std::vector<double> ours;
    std::vector<double> node;
    std::vector<double> schema;
    for (auto _ : state) {
        SepaRequest request;
        request.orders = orders;
        request.path = dir.filePath(QStringLiteral("sepa.xml"));
        state.PauseTiming();
        Journal& journal = fresh_journal();
        state.ResumeTiming();
        SepaCommand command(dialogs, journal);
        QElapsedTimer timer;
        timer.start();
        const auto result = command.Run(request, QDateTime(QDate(2026, 12, 15), QTime(10, 42)));
        ours.push_back(timer.nsecsElapsed() / 1e6);
        state.SetIterationTime(ours.back() / 1e3);
        if (!result || result->transfers != kOrders) {
            state.SkipWithError("not every order went into the file");
            return;
        }
        state.PauseTiming();
        const QByteArray xml = [&] {
            QFile file(request.path);
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }();
        timer.restart();
        SepaSchemaProblem(xml);
        schema.push_back(timer.nsecsElapsed() / 1e6);
        node.push_back(NodeMilliseconds(dir.filePath(QStringLiteral("node.xml"))));
        state.ResumeTiming();
    }
    state.counters["ours_ms"] = Median(ours);
    state.counters["schema_ms"] = Median(schema);
    if (Median(node) > 0) {
        state.counters["node_ms"] = Median(node);
        state.counters["ratio"] = Median(ours) / Median(node);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = usage.ru_maxrss / 1024.0;
}

void BM_SepaFile(benchmark::State& state) {
    NoJournal journal;
    Export(state, [&]() -> Journal& { return journal; });
}
BENCHMARK(BM_SepaFile)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Each round with a journal of its own: an order journaled before would be
// asked about.
void BM_SepaFileJournaled(benchmark::State& state) {
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<PaymentTable> table;
    Export(state, [&]() -> Journal& {
        table.reset();
        folder = std::make_unique<QTemporaryDir>();
        CreateStore(folder->path());
        table = std::make_unique<PaymentTable>();
        table->Open(folder->path());
        return table->OutputJournal();
    });
}
BENCHMARK(BM_SepaFileJournaled)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Milliseconds a process takes from its start to its end, or a negative
// number when it fails.
double ProcessMilliseconds(const QString& program, const QStringList& args,
                           const QString& folder = {}) {
    QProcess process;
    process.setWorkingDirectory(folder);
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return -1;
    }
    return timer.nsecsElapsed() / 1e6;
}

// The whole "ueberweis-db sepa" for a table of 10,000 orders due today, as
// an office runs it (start, reading the table, the schema check, one
// journal look-up and the entries, the file synced to disk), against the
// whole Node.js process writing the same transfers, its start included;
// the two alternate. Each round on a fresh copy of the table: an order
// journaled before would be asked about.
void BM_SepaCommandProcess(benchmark::State& state) {
    QTemporaryDir dir;
    const QString original = dir.filePath(QStringLiteral("original"));
    CreateStore(original);
    {
        SqliteDb db(StoreFilePath(original), SqliteDb::Mode::ReadWrite);
        db.InTransaction([&] {
            RecordInserter insert(db);
            for (const auto& order : Orders()) {
                insert.Insert(order.first);
            }
        });
    }
    const QString table = dir.filePath(QStringLiteral("tabelle"));
    QDir().mkpath(table);
    const QByteArray node_folder = qgetenv("UEBERWEIS_SEPA_NODE");
    std::vector<double> ours;
    std::vector<double> node;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(StoreFilePath(table));
        QFile::copy(StoreFilePath(original), StoreFilePath(table));
        QFile::remove(dir.filePath(QStringLiteral("sepa.xml")));
        state.ResumeTiming();
        ours.push_back(ProcessMilliseconds(
            QStringLiteral(UEBERWEIS_DB),
            {QStringLiteral("sepa"), table, QStringLiteral("--datum"), QStringLiteral("16.12.26"),
             dir.filePath(QStringLiteral("sepa.xml"))}));
        state.SetIterationTime(ours.back() / 1e3);
        if (ours.back() < 0) {
            state.SkipWithError("ueberweis-db sepa failed");
            return;
        }
        if (!node_folder.isEmpty()) {
            state.PauseTiming();
            node.push_back(
                ProcessMilliseconds(QStringLiteral("node"),
                                    {QStringLiteral(SEPA_NODE_SCRIPT), QString::number(kOrders),
                                     dir.filePath(QStringLiteral("node.xml"))},
                                    QString::fromLocal8Bit(node_folder)));
            state.ResumeTiming();
        }
    }
    state.counters["ours_ms"] = Median(ours);
    if (!node.empty() && Median(node) > 0) {
        state.counters["node_ms"] = Median(node);
        state.counters["ratio"] = Median(ours) / Median(node);
    }
}
BENCHMARK(BM_SepaCommandProcess)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
