// Quote lines applied to a quote list of 200 rows on the null back-end, as the
// feed delivers them for the visible rows: each line finds its row by code and
// rewrites the changed cells. Reports lines/s and cell updates/s; the codes are
// spread over the list so the row search is paid too.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "core/Instrument.h"
#include "feed/QuoteLineParser.h"
#include "platform/ReportList.h"
#include "platform/Window.h"
#include "platform/null/NullReportList.h"
#include "ui/ApplicationShell.h"
#include "ui/QuoteListView.h"
#include "ui/Tables.h"

namespace {

constexpr int kRows = 200;

void QuoteLinesIntoList(benchmark::State& state) {
    platform::RegisterWindowClass(u"LIRNATO", platform::DefaultWindowProcedure);
    platform::WindowSpec spec;
    spec.className = u"LIRNATO";
    MainWindow = platform::CreateWindow(spec);
    QuoteListView = CreateReportList(MainWindow, kQuoteListId, true);
    platform::null::SetRowsPerPage(QuoteListView, kRows);
    for (int i = 0; i < kRows; ++i) {
        auto* instrument =
            new Instrument("11" + std::to_string(1000 + i) + "=TITOLO " + std::to_string(i));
        CurrentTable.Append(instrument->Code(), instrument);
    }
    RefillQuoteList("Bench");

    // Last price with a direction (two cells), percent change (one cell), and a
    // quantity and volume that change no cell.
    std::mt19937 engine(7);
    std::vector<std::string> lines;
    for (int i = 0; i < 1024; ++i) {
        const int row = static_cast<int>(engine() % kRows);
        std::string line = "a11" + std::to_string(1000 + row);
        line += "rstu"[engine() % 4];
        line += std::to_string(1 + engine() % 99) + "C" + std::to_string(engine() % 10);
        line += "p" + std::to_string(engine() % 5) + "B";
        line += "d" + std::to_string(engine() % 9 + 1) + "P";
        line += "c" + std::to_string(engine() % 99 + 1) + "N";
        lines.push_back(std::move(line));
    }

    std::size_t next = 0;
    for (auto _ : state) {
        QuoteLineParser(lines[next].c_str());
        next = (next + 1) % lines.size();
    }
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 3,
                                                   benchmark::Counter::kIsRate);

    // The rows go with the window system before the reset releases their Instruments.
    platform::ShutdownWindowSystem();
    ResetProgramState();
}
BENCHMARK(QuoteLinesIntoList);

}  // namespace
