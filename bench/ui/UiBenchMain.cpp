// The main of the quote list's benchmarks: settings and documents of the process's own, a
// QApplication (offscreen unless QT_QPA_PLATFORM says otherwise) around Google Benchmark's run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QtGlobal>

#include "tests/support/PrivateConfigHome.h"

int main(int argc, char** argv) {
    const PrivateConfigHome privateHome;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
