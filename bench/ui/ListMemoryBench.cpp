// Memory of the quote list per row at 100 000 rows: the heap the shown table takes (its own
// Instruments copied from the feed's table) and what the model, the sort model and the view add,
// read from the allocator's statistics around each step. The feed's table itself is not counted.
// A measurement, nothing asserted.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QCoreApplication>

#include "bench/ui/UiBenchScene.h"

namespace {

constexpr int kRows = 100000;

double HeapBytes() {
    return static_cast<double>(mallinfo2().uordblks);
}

void MemoryPerRowAt100000Rows(benchmark::State& state) {
    benchui::AddTable("Grande", kRows);
    auto scene = std::make_unique<benchui::Scene>(400, 600);
    double table = 0;
    double list = 0;
    for (auto _ : state) {
        const double start = HeapBytes();
        scene->tables.SelectTable(0);
        const double selected = HeapBytes();
        scene->model.Refill("Grande");
        scene->view->SetSort({QuoteTableModel::kLastColumn, false});
        QCoreApplication::processEvents();
        const double shown = HeapBytes();
        table = (selected - start) / kRows;
        list = (shown - selected) / kRows;
        state.PauseTiming();
        scene->view->SetSort({});
        scene->tables.LoadMySecurities();  // no file, no stand-in: the rows go
        scene->model.Refill("I Miei Titoli");
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["table_bytes/row"] = table;
    state.counters["list_bytes/row"] = list;
    state.counters["bytes/row"] = table + list;
}
BENCHMARK(MemoryPerRowAt100000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
