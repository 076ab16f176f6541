#include "bench/feed/QtBenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QtGlobal>

#include "platform/Window.h"

int main(int argc, char** argv) {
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
    // The program goes before the window system, and the window system before the QApplication.
    benchtest::EndProgram();
    platform::ShutdownWindowSystem();
    return 0;
}
