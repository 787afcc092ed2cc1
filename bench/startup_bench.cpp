// Start-up to the first painted window: the program on a table of n records
// against an empty window of the same size, started one after the other in
// every iteration (this machine's speed swings too much for separate runs).
// The time is the program's; "ratio" is the program's over the empty window's.
// "captions_ratio" is that of the same window with only the form's texts on
// it: the part of the start that drawing text costs by itself.
// Uses the display in $DISPLAY, else Qt's offscreen platform.
// Run: build/bench/startup_bench --benchmark_repetitions=5

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "BenchTables.h"

namespace {

// Seconds from starting program until it says "painted"; then it is ended.
double SecondsToFirstPaint(const QString& program, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    while (!process.canReadLine() && process.waitForReadyRead(30000)) {
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    process.kill();
    process.waitForFinished();
    return seconds;
}

void BM_StartUp(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    QTemporaryDir config;
    QFile ini(QDir(config.path()).filePath(QStringLiteral("Ueberw.Ini")));
    ini.open(QIODevice::WriteOnly);
    ini.write(QStringLiteral("[Configuration]\nDatenPath=%1\n[Drucker]\nDruckerschnitt=%2\n")
                  .arg(TableWith(n), QDir(config.path()).filePath(QStringLiteral("d.prn")))
                  .toUtf8());
    ini.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    if (!environment.contains(QStringLiteral("DISPLAY"))) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    const QString dir = QCoreApplication::applicationDirPath();
    double program_total = 0;
    double empty_total = 0;
    double captions_total = 0;
    for (auto _ : state) {
        empty_total += SecondsToFirstPaint(dir + QStringLiteral("/empty_window"), environment);
        captions_total +=
            SecondsToFirstPaint(dir + QStringLiteral("/captions_window"), environment);
        const double program =
            SecondsToFirstPaint(dir + QStringLiteral("/startup_probe"), environment);
        program_total += program;
        state.SetIterationTime(program);
    }
    state.counters["empty_ms"] = 1000 * empty_total / state.iterations();
    state.counters["ratio"] = program_total / empty_total;
    state.counters["captions_ratio"] = captions_total / empty_total;
}
BENCHMARK(BM_StartUp)
    ->Apply([](benchmark::internal::Benchmark* b) { b->ArgsProduct({BenchSizes()}); })
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
