// The one entry of every Google Benchmark program here: a Qt application (on
// the offscreen platform unless QT_QPA_PLATFORM names another), so that a
// benchmark may use files, timers and widgets alike, then the benchmarks the
// command line selects (--benchmark_filter=... and the other flags).
#include <QApplication>
#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt takes its own arguments first; what is left is the benchmark's.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
