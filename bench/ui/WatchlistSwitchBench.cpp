// Switching the quote list between two watchlists of 1 000 instruments each, as Ctrl+1...9 does:
// the list's file read (its lines kept for the next save), the list refilled under its name, and
// the event loop run until the view has painted the new rows. Time per switch; nothing asserted.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <fstream>
#include <string>

#include "bench/ui/UiBenchScene.h"
#include "ui/WatchlistNames.h"

namespace {

constexpr int kRows = 1000;

// A watchlist file of count lines "11<first + i>=TITOLO <i>".
void WriteList(const std::string& name, int first) {
    std::ofstream file(WatchlistPath(name), std::ios::binary);
    for (int i = 0; i < kRows; ++i) {
        file << "11" << first + i << "=TITOLO " << 1000000 + i << '\n';
    }
}

void SwitchBetweenTwo1000RowWatchlistsUntilPainted(benchmark::State& state) {
    benchui::Scene scene(400, 600);
    const std::string names[2] = {"Prima", "Seconda"};
    WriteList(names[0], 100000);
    WriteList(names[1], 200000);
    benchui::PaintCounter counter(scene.view->viewport());
    int next = 0;
    for (auto _ : state) {
        const long long before = counter.paints;
        if (scene.tables.LoadWatchlist(WatchlistPath(names[next])) != 0) {
            state.SkipWithError("the watchlist was not read");
            return;
        }
        scene.model.Refill(names[next]);
        QElapsedTimer waited;
        waited.start();
        while (counter.paints == before && waited.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        if (counter.paints == before) {
            state.SkipWithError("the new list was not painted");
            return;
        }
        next = 1 - next;
    }
}
BENCHMARK(SwitchBetweenTwo1000RowWatchlistsUntilPainted)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
