// The main of benchmarks that draw: a QGuiApplication on Qt's offscreen
// platform, so that they run without a screen.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QGuiApplication>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
