// The shared main of bench/feed/ (see QtBenchMain.h).
#include "bench/feed/QtBenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLocale>
#include <QtGlobal>

#include "app/QtTranslations.h"
#include "platform/MainLoop.h"
#include "tests/support/PrivateConfigHome.h"

int main(int argc, char** argv) {
    const PrivateConfigHome privateHome;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    LoadQtTranslations(QLocale(QLocale::Italian, QLocale::Italy));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The program goes before the main loop, and the main loop before the QApplication.
    benchtest::EndProgram();
    platform::ShutdownMainLoop();
    return 0;
}
