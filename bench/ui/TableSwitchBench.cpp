// Switching the quote list between two market tables of 10 000 rows each, sorted by "Last", as
// the table commands do: the table chosen, the list refilled, and the event loop run until the
// view has painted the new rows. Time per switch; nothing asserted.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "bench/ui/UiBenchScene.h"

namespace {

constexpr int kRows = 10000;

void SwitchBetweenTwo10000RowTablesUntilPainted(benchmark::State& state) {
    benchui::AddTable("Prima", kRows, 100000);
    benchui::AddTable("Seconda", kRows, 200000);
    benchui::Scene scene(400, 600);
    scene.view->SetSort({QuoteTableModel::kLastColumn, true});
    benchui::PaintCounter counter(scene.view->viewport());
    int next = 0;
    for (auto _ : state) {
        const long long before = counter.paints;
        scene.tables.SelectTable(next);
        scene.model.Refill(next == 0 ? "Prima" : "Seconda");
        QElapsedTimer waited;
        waited.start();
        while (counter.paints == before && waited.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        if (counter.paints == before) {
            state.SkipWithError("the new table was not painted");
            return;
        }
        next = 1 - next;
    }
}
BENCHMARK(SwitchBetweenTwo10000RowTablesUntilPainted)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
