// The feed end to end: the market simulator in-process pushes quote lines over loopback TCP to
// the program's real receive loop, feed dispatcher and quote list (Qt offscreen, the window made
// tall enough for 200 visible, subscribed rows, the details of the current row beside them as a
// wide window shows them). Measures quote lines handled per second with the CPU time per line and
// the list's paints per second, and the latency from the simulator's write of a line to the paint
// that shows its new text, at 300 lines per second. A measurement, not a test: nothing is
// asserted.
//
// A probe is a quote line of our own ("a<code>r<price>", a price the simulated walk never
// reaches) sent through the simulator's feed in order with its quotes; the simulator tells when
// its write returned (steady clock, shared in-process). The UI loop runs as the program's does,
// sleeping until an event comes; the probe is painted when a paint of the list's viewport that
// covers its cell begins while the cell shows it.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/feed/QtBenchMain.h"
#include "core/Instrument.h"
#include "feed/FeedDispatcher.h"
#include "sim/Simulator.h"
#include "tests/qt/ProgramFixture.h"
#include "ui/MainWindow.h"
#include "ui/QuoteTableModel.h"

namespace {

constexpr int kVisibleRows = 200;
constexpr int kFloodSeconds = 3;
constexpr int kLatencyRate = 300;
constexpr int kLatencySeconds = 4;

using Clock = std::chrono::steady_clock;

double CpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The UI loop sleeps until an event comes, as the program's does; a timer bounds every sleep.
constexpr int kWakeMs = 20;

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    return simtest::PumpUntil(done, timeoutMs, kWakeMs);
}

void PumpFor(int milliseconds) {
    simtest::PumpFor(milliseconds, kWakeMs);
}

int VisibleCount() {
    const RowRange visible = simtest::VisibleRows();
    return visible.end - visible.first;
}

// The program with its session and a table of at least kVisibleRows rows, all on screen and
// subscribed. Made once; an error text says why it could not be.
class Program {
public:
    // Made at the first call; ended by End.
    static Program& Get() {
        if (!instance_) {
            instance_.reset(new Program());
        }
        return *instance_;
    }
    static void End() { instance_.reset(); }

    const std::string& Error() const { return error_; }
    sim::Simulator& Simulator() { return *simulator_; }
    std::uint64_t Paints() const { return watch_.Paints(); }

    // Sends a probe for the instrument of row and waits for its cell, and with painted set also
    // for the paint that shows it. Returns the latency in nanoseconds from the simulator's write,
    // or -1 when the probe was not seen within timeoutMs (or a quote of the walk in the same read
    // overwrote it before anyone looked).
    int64_t Probe(int row, int timeoutMs, bool painted = false) {
        std::string line = watch_.Arm(row, ++probes_);
        if (line.empty()) {
            return -1;
        }
        const uint64_t sequence = simulator_->SendFeedLine(std::move(line));
        const int64_t seen = watch_.Await(timeoutMs, kWakeMs, painted);
        const int64_t written = simulator_->FeedLineWriteTime(sequence);
        return seen < 0 || written < 0 ? -1 : seen - written;
    }

    // Stops the flow of quotes and waits until everything sent so far has been handled: the
    // probe sent behind it has reached its cell.
    bool Drain() {
        simulator_->SetQuoteRate(0);
        return Probe(simtest::VisibleRows().first, 30'000) >= 0;
    }

    ~Program() {
        simtest::EndProgram();
        QCoreApplication::instance()->removeEventFilter(&watch_);
        simulator_->Stop();
    }

private:
    Program() : folder_("lirnato-feedbench-" + std::to_string(::getpid())) {
        QCoreApplication::instance()->installEventFilter(&watch_);
        sim::SimOptions options;
        options.controlPortEnabled = false;
        options.extrasSeconds = 0;
        options.instruments = 2000;  // its "Small Cap" table has several hundred shares
        simulator_ = std::make_unique<sim::Simulator>(options);
        std::string error;
        if (!simulator_->Start(&error)) {
            error_ = "simulator: " + error;
            return;
        }
        if (!simtest::StartProgram(true)) {
            error_ = "InitInstance refused";
            return;
        }
        if (!simtest::StartSessionWithTicket(simulator_->Ports().access, simulator_->Ports().data,
                                             &error)) {
            error_ = "no data session: " + error;
            return;
        }
        if (!PumpUntil([] { return simtest::FirstTableShown() && TableList.Count() > 0; },
                       20'000)) {
            error_ = "no tables";
            return;
        }
        int largest = 0;
        for (int i = 1; i < TableList.Count(); ++i) {
            if (static_cast<KeyedList*>(TableList.ObjectAt(i))->Count() >
                static_cast<KeyedList*>(TableList.ObjectAt(largest))->Count()) {
                largest = i;
            }
        }
        MainWindow* window = simtest::Window();
        window->ShowTable(largest);
        if (window->ViewMode() != 9000 + largest || simtest::RowCount() < kVisibleRows) {
            error_ = "no table of " + std::to_string(kVisibleRows) + " rows";
            return;
        }
        // A window tall enough for the rows; the visible rows are subscribed as they come into
        // view.
        for (int height = window->height(); VisibleCount() < kVisibleRows; height += 400) {
            if (height > 40'000) {
                error_ = "the list shows only " + std::to_string(VisibleCount()) + " rows";
                return;
            }
            window->resize(window->width(), height);
            PumpFor(50);
        }
        const RowRange visible = simtest::VisibleRows();
        const bool filled = PumpUntil(
            [&] {
                for (int row = visible.first; row < visible.end; ++row) {
                    if (simtest::CellText(row, QuoteTableModel::kLastColumn).isEmpty()) {
                        return false;
                    }
                }
                return true;
            },
            30'000);
        if (!filled) {
            error_ = "the visible rows got no quotes";
            return;
        }
    }

    static inline std::unique_ptr<Program> instance_;

    simtest::ProbeWatch watch_;
    simtest::ProgramFolder folder_;
    std::unique_ptr<sim::Simulator> simulator_;
    std::string error_;
    uint64_t probes_ = 0;
};

// As many quote lines as the simulator can push ("flood"), for kFloodSeconds, then until all are
// handled. CPU time is the whole process's (the simulator included) and the UI thread's alone.
void BM_FeedThroughput(benchmark::State& state) {
    Program& program = Program::Get();
    if (!program.Error().empty()) {
        state.SkipWithError(program.Error().c_str());
        return;
    }
    sim::Simulator& simulator = program.Simulator();
    for (auto _ : state) {
        if (!program.Drain()) {
            state.SkipWithError("the feed did not drain");
            return;
        }
        const uint64_t linesBefore = simulator.QuoteLinesSent();
        const uint64_t paintsBefore = program.Paints();
        const double processBefore = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double uiBefore = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const auto start = Clock::now();
        simulator.SetScenario("flood");
        PumpFor(kFloodSeconds * 1000);
        if (!program.Drain()) {
            state.SkipWithError("the feed did not drain");
            return;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double lines = static_cast<double>(simulator.QuoteLinesSent() - linesBefore);
        state.SetIterationTime(seconds);
        state.counters["rows"] = VisibleCount();
        state.counters["lines"] = lines;
        state.counters["lines_per_s"] = lines / seconds;
        state.counters["paints_per_s"] =
            static_cast<double>(program.Paints() - paintsBefore) / seconds;
        state.counters["cpu_us_per_line"] =
            (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore) * 1e6 / std::max(lines, 1.0);
        state.counters["ui_cpu_us_per_line"] =
            (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - uiBefore) * 1e6 / std::max(lines, 1.0);
    }
    simulator.SetScenario("normal");
}
BENCHMARK(BM_FeedThroughput)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// kLatencyRate quote lines per second for kLatencySeconds with one probe in flight at a time, on
// the visible rows in turn, a few milliseconds apart, each timed from the simulator's write to the
// paint that shows it. A probe not painted within 250 ms counts as missed.
void BM_FeedLatency(benchmark::State& state) {
    Program& program = Program::Get();
    if (!program.Error().empty()) {
        state.SkipWithError(program.Error().c_str());
        return;
    }
    sim::Simulator& simulator = program.Simulator();
    for (auto _ : state) {
        simulator.SetScenario("normal");
        simulator.SetQuoteRate(kLatencyRate);
        PumpFor(500);
        const uint64_t paintsBefore = program.Paints();
        std::vector<int64_t> latencies;
        int missed = 0;
        const RowRange visible = simtest::VisibleRows();
        const int rows = std::max(1, visible.end - visible.first);
        const auto start = Clock::now();
        const auto end = start + std::chrono::seconds(kLatencySeconds);
        for (int i = 0; Clock::now() < end; ++i) {
            const int64_t latency = program.Probe(visible.first + i % rows, 250, true);
            if (latency < 0) {
                ++missed;
            } else {
                latencies.push_back(latency);
            }
            PumpFor(3);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["paints_per_s"] =
            static_cast<double>(program.Paints() - paintsBefore) / seconds;
        std::sort(latencies.begin(), latencies.end());
        auto percentile = [&](double p) {
            if (latencies.empty()) {
                return 0.0;
            }
            const auto at = static_cast<std::size_t>(p * static_cast<double>(latencies.size() - 1));
            return static_cast<double>(latencies[at]) / 1000.0;
        };
        state.counters["probes"] = static_cast<double>(latencies.size());
        state.counters["missed"] = missed;
        state.counters["p50_us"] = percentile(0.50);
        state.counters["p99_us"] = percentile(0.99);
        state.counters["max_us"] = percentile(1.0);
    }
    simulator.SetScenario("normal");
}
BENCHMARK(BM_FeedLatency)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

void benchtest::EndProgram() {
    Program::End();
}
