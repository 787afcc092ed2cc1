// The window's first table view (Alt+T) and first name search (Alt+N) after
// start-up, on tables of 10,000 and 100,000 records: the grid is made only
// when first needed, so these are what the user waits for once.
// Runs on Qt's offscreen platform. Run: build/bench/window_bench

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "BenchTables.h"
#include "PaymentTable.h"
#include "QtDialogs.h"
#include "TForm1.h"

namespace {

// Answers the name search's question with a name; nothing else may ask.
class NameDialogs : public QtDialogs {
  public:
    std::optional<QString> AskText(const InputRequest&) override {
        return QStringLiteral("Schulz");
    }
};

void UseTable(const QString& directory, const QTemporaryDir& config) {
    QFile ini(QDir(config.path()).filePath(QStringLiteral("Ueberw.Ini")));
    ini.open(QIODevice::WriteOnly);
    ini.write(QStringLiteral("[Configuration]\nDatenPath=%1\n[Drucker]\nDruckerschnitt=%2\n")
                  .arg(directory, QDir(config.path()).filePath(QStringLiteral("d.prn")))
                  .toUtf8());
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
}

// Alt+key pressed in a freshly started window, until the window is painted again.
void FirstCommand(benchmark::State& state, Qt::Key key) {
    QTemporaryDir config;
    UseTable(TableWith(static_cast<int>(state.range(0))), config);
    NameDialogs dialogs;
    for (auto _ : state) {
        state.PauseTiming();
        auto form = std::make_unique<TForm1>(dialogs);
        form->show();
        while (form->Table().IsLoading()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QTest::keyClick(form.get(), key, Qt::AltModifier);
        form->repaint();
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}

void BM_FirstTableView(benchmark::State& state) {
    FirstCommand(state, Qt::Key_T);
}
BENCHMARK(BM_FirstTableView)->Arg(10000)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_FirstNameSearch(benchmark::State& state) {
    FirstCommand(state, Qt::Key_N);
}
BENCHMARK(BM_FirstNameSearch)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ForgetTables();
    return 0;
}
