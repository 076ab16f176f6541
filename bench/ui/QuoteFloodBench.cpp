// Quote lines into a 200-row list on screen (offscreen Qt, the real model, sort model, delegate
// and view), every row visible as the feed sends them for the visible rows, with the four
// columns of old or with twelve (the argument). The flood applies
// lines as fast as they come, letting the event loop run between batches, and reports lines/s
// and the list's paints/s; the steady case applies 300 lines/s from a timer and reports how long
// a line waits for the paint that shows it. A measurement, nothing asserted.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTimer>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bench/ui/UiBenchScene.h"
#include "ui/QuoteColumns.h"

namespace {

constexpr int kRows = 200;
constexpr int kBatch = 64;

// Last price with a direction, percent change, a quantity, a volume, a time and the best bid
// and ask, for codes spread over the list: with four columns three cells change, with twelve
// eleven.
std::vector<std::string> QuoteLines() {
    std::mt19937 engine(7);
    std::vector<std::string> lines;
    for (int i = 0; i < 1024; ++i) {
        std::string line = "a11";
        line += std::to_string(100000 + engine() % kRows);
        line += "rstu"[engine() % 4];
        line += std::to_string(1 + engine() % 99);
        line += 'C';
        line += std::to_string(engine() % 10);
        line += 'p';
        line += std::to_string(engine() % 5);
        line += "Bd";
        line += std::to_string(engine() % 9 + 1);
        line += "Pc";
        line += std::to_string(engine() % 99 + 1);
        line += 'N';
        line += "bJ";
        line += static_cast<char>('@' + engine() % 60);
        line += static_cast<char>('@' + engine() % 60);
        line += 'f';
        line += std::to_string(1 + engine() % 99);
        line += 'h';
        line += std::to_string(1 + engine() % 99);
        lines.push_back(std::move(line));
    }
    return lines;
}

// The twelve columns: the four of old and eight more the lines fill (the code shows at once).
constexpr int kTwelveColumns[] = {kColumnCode, kColumnNetChange, kColumnBid,    kColumnAsk,
                                  kColumnTime, kColumnQuantity,  kColumnVolume, kColumnHigh};

// A window tall enough for every row, columns wide: 4 or 12 columns.
std::unique_ptr<benchui::Scene> ShowAllRows(int columns = 4) {
    benchui::AddTable("Bench", kRows);
    const int width = columns > 4 ? 1200 : 400;
    auto scene = std::make_unique<benchui::Scene>(width, 400);
    scene->tables.SelectTable(0);
    scene->model.Refill("Bench");
    if (columns > 4) {
        for (int column : kTwelveColumns) {
            scene->view->SetColumnShown(column, true);
        }
    }
    const int height =
        scene->view->horizontalHeader()->height() + (kRows + 1) * scene->view->rowHeight(0) + 8;
    scene->window->resize(width, height);
    QCoreApplication::processEvents();
    return scene;
}

void QuoteFloodInto200Rows(benchmark::State& state) {
    auto scene = ShowAllRows(static_cast<int>(state.range(0)));
    if (scene->view->VisibleRows().end < kRows) {
        state.SkipWithError("the window does not show every row");
        return;
    }
    if (static_cast<int>(scene->view->ShownColumns().size()) != state.range(0)) {
        state.SkipWithError("the list does not show the columns asked for");
        return;
    }
    benchui::PaintCounter counter(scene->view->viewport());
    const std::vector<std::string> lines = QuoteLines();
    std::size_t next = 0;
    QElapsedTimer wall;
    wall.start();
    const long long paintsBefore = counter.paints;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            scene->model.ApplyQuoteLine(lines[next].c_str(), -1, nullptr);
            next = (next + 1) % lines.size();
        }
        QCoreApplication::processEvents();
    }
    const double seconds = static_cast<double>(wall.nsecsElapsed()) * 1e-9;
    const auto lineCount = static_cast<double>(state.iterations()) * kBatch;
    state.counters["lines/s"] = benchmark::Counter(lineCount / seconds);
    state.counters["paints/s"] =
        benchmark::Counter(static_cast<double>(counter.paints - paintsBefore) / seconds);
}
BENCHMARK(QuoteFloodInto200Rows)->Arg(4)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();

// 300 lines a second from a timer, as a steady feed brings them: for each line the time until
// the next paint of the list begins (it shows the line's new texts).
void QuoteAt300LinesPerSecondUntilPainted(benchmark::State& state) {
    auto scene = ShowAllRows();
    benchui::PaintCounter counter(scene->view->viewport());
    const std::vector<std::string> lines = QuoteLines();
    std::vector<double> waits;
    for (auto _ : state) {
        std::size_t next = 0;
        std::vector<qint64> applied;
        QTimer feed;
        feed.setTimerType(Qt::PreciseTimer);
        QObject::connect(&feed, &QTimer::timeout, [&] {
            scene->model.ApplyQuoteLine(lines[next].c_str(), -1, nullptr);
            next = (next + 1) % lines.size();
            applied.push_back(counter.clock.nsecsElapsed());
        });
        std::vector<qint64> paints;
        qint64 seen = counter.lastPaintNs;
        feed.start(1000 / 300);
        QElapsedTimer run;
        run.start();
        while (run.elapsed() < 1000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            if (counter.lastPaintNs != seen) {
                seen = counter.lastPaintNs;
                paints.push_back(seen);
            }
        }
        feed.stop();
        for (qint64 at : applied) {
            const auto paint = std::lower_bound(paints.begin(), paints.end(), at);
            if (paint != paints.end()) {
                waits.push_back(static_cast<double>(*paint - at) * 1e-6);
            }
        }
    }
    if (waits.empty()) {
        state.SkipWithError("no line was painted");
        return;
    }
    std::sort(waits.begin(), waits.end());
    state.counters["wait_p50_ms"] = waits[waits.size() / 2];
    state.counters["wait_p99_ms"] = waits[waits.size() * 99 / 100];
    state.counters["wait_max_ms"] = waits.back();
}
BENCHMARK(QuoteAt300LinesPerSecondUntilPainted)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
