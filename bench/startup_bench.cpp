// Start-up to the first painted window, and to the window mapped as the
// window manager sees it: the program on a table of n records against an
// empty window of the same size and against the same window with only the
// form's texts on it (the floor that drawing text sets), started one after
// the other in every iteration (this machine's speed swings too much for
// separate runs). The time is the program's to its first paint;
// "over_captions" is the program's over the captions window's, "over_empty"
// over the empty window's, "captions_over_empty" the floors' own ratio; the
// "mapped_" counters the same to the mapped window (with X only).
// Uses the display in $DISPLAY, else Qt's offscreen platform.
// Run: build/bench/startup_bench --benchmark_repetitions=5

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>

#include "BenchTables.h"
#include "MapWatcher.h"

namespace {

struct StartTimes {
    double painted = 0;  // seconds
    double mapped = 0;   // seconds; 0 when not watched
};

// From starting program until it says "painted", and until its window is
// mapped; then it is ended.
StartTimes TimesToFirstPaint(const QString& program, const QProcessEnvironment& environment,
                             MapWatcher& maps) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    maps.Arm();
    const auto start = std::chrono::steady_clock::now();
    process.start(program, {});
    while (!process.canReadLine() && process.waitForReadyRead(30000)) {
    }
    StartTimes times;
    times.painted = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (maps.Watching()) {
        const auto mapped = maps.WaitForMap(std::chrono::seconds(5));
        times.mapped = mapped > start ? std::chrono::duration<double>(mapped - start).count() : 0;
    }
    process.kill();
    process.waitForFinished();
    return times;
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
    static MapWatcher maps;
    const QString dir = QCoreApplication::applicationDirPath();
    StartTimes program_total;
    StartTimes empty_total;
    StartTimes captions_total;
    const auto add = [](StartTimes& total, const StartTimes& times) {
        total.painted += times.painted;
        total.mapped += times.mapped;
    };
    for (auto _ : state) {
        add(empty_total,
            TimesToFirstPaint(dir + QStringLiteral("/empty_window"), environment, maps));
        add(captions_total,
            TimesToFirstPaint(dir + QStringLiteral("/captions_window"), environment, maps));
        const StartTimes program =
            TimesToFirstPaint(dir + QStringLiteral("/startup_probe"), environment, maps);
        add(program_total, program);
        state.SetIterationTime(program.painted);
    }
    state.counters["empty_ms"] = 1000 * empty_total.painted / state.iterations();
    state.counters["over_captions"] = program_total.painted / captions_total.painted;
    state.counters["over_empty"] = program_total.painted / empty_total.painted;
    state.counters["captions_over_empty"] = captions_total.painted / empty_total.painted;
    if (program_total.mapped > 0 && captions_total.mapped > 0) {
        state.counters["mapped_ms"] = 1000 * program_total.mapped / state.iterations();
        state.counters["mapped_over_captions"] = program_total.mapped / captions_total.mapped;
    }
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
