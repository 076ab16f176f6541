// The login and the tunnel's feed end to end: the market simulator in-process on loopback, the
// program's real window, login sequence, receive loops, dispatcher and quote list on Qt
// offscreen. A measurement, not a test: nothing is asserted.
//
// BM_LoginToFirstTable: from the posted login (what "Login..." posts once its dialog is
// confirmed) to the first table on screen, for a freshly started program each run; also when
// IsConnected was set (the login sequence and its fixed pause of 400 ms before the receive
// thread).
//
// BM_LoginStall/5 and /0: the UI thread's longest stall during a login whose access server
// answers only after 5 s, or never (the login then ends at its reply's time limit): a timer of
// 10 ms on the UI thread, and the longest gap between its ticks from the posted login to the
// login's end.
//
// BM_RecoveryTime/0 (an orderly close of the feed connection), /1 (a reset) and /2 (a tunnel
// request answered 410): from the server's drop to live quotes again, a probe of ours seen in its
// cell, with the servers back at once.
//
// BM_QuoteLatency/0 (TCP) and /1 (tunnel): a moderate quote rate, and probes of our own
// ("a<code>r<price>", a price the walk never reaches) sent through the simulator's feed in order
// with its quotes. The latency runs from the moment the simulator was handed the probe to the new
// text in its cell; over TCP also from the simulator's write, which the tunnel's responses do not
// record.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/feed/QtBenchMain.h"
#include "core/Instrument.h"
#include "feed/FeedDispatcher.h"
#include "session/DataSession.h"
#include "session/LoginSequence.h"
#include "session/ReconnectSchedule.h"
#include "session/SessionCommands.h"
#include "session/SettingsStore.h"
#include "sim/Simulator.h"
#include "tests/qt/ProgramFixture.h"
#include "ui/QuoteTableModel.h"

namespace {

constexpr int kLatencyRate = 300;  // quote lines per second
constexpr int kLatencySeconds = 4;

using Clock = std::chrono::steady_clock;

using simtest::NowNs;

// The UI loop sleeps until an event comes, as the program's does; a timer bounds every sleep.
constexpr int kWakeMs = 5;

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    return simtest::PumpUntil(done, timeoutMs, kWakeMs);
}

void PumpFor(int milliseconds) {
    simtest::PumpFor(milliseconds, kWakeMs);
}

bool TableShown() {
    return simtest::FirstTableShown();
}

// The simulator and a folder of our own for the program's files; the program itself is started
// and ended by the benchmarks.
class Bench {
public:
    static Bench& Get() {
        static Bench bench;
        return bench;
    }

    const std::string& Error() const { return error_; }
    sim::Simulator& Simulator() { return *simulator_; }

    // A freshly started program whose access server is the simulator's.
    bool StartProgram() {
        EndProgram();
        if (!simtest::StartProgram(true)) {
            return false;
        }
        running_ = true;
        ServerList.Clear();
        ServerList.Append("127.0.0.1:" + std::to_string(simulator_->Ports().access));
        return true;
    }

    void EndProgram() {
        if (!running_) {
            return;
        }
        simtest::EndProgram();
        running_ = false;
    }

    // Posts the login for the account (its password is its name).
    static void PostLogin(const char* account) {
        std::strcpy(UserName, account);
        std::strcpy(Password, account);
        ::PostLogin();
    }

    // Logs in as the account, unless already, and waits for live cells in the table.
    bool LoggedInAs(const char* account) {
        if (!running_ && !StartProgram()) {
            return false;
        }
        if (IsConnected && std::strcmp(UserName, account) == 0) {
            return true;
        }
        const std::string before = Ticket;
        PostLogin(account);
        return PumpUntil(
            [&] {
                if (SessionBusy || before == Ticket || !IsConnected || !TableShown()) {
                    return false;
                }
                const RowRange visible = simtest::VisibleRows();
                for (int row = visible.first; row < visible.end; ++row) {
                    if (simtest::CellText(row, QuoteTableModel::kLastColumn).isEmpty()) {
                        return false;
                    }
                }
                return visible.end > visible.first;
            },
            20'000);
    }

    // Sends a probe for the instrument of row and waits for its cell. The latencies in
    // nanoseconds from the hand-over to the simulator and from its write (-1 when unknown);
    // false when the probe was not seen within timeoutMs.
    bool Probe(int row, int timeoutMs, int64_t* fromHandOver, int64_t* fromWrite) {
        std::string line = watch_.Arm(row, ++probes_);
        if (line.empty()) {
            return false;
        }
        const int64_t handedOver = NowNs();
        const uint64_t sequence = simulator_->SendFeedLine(std::move(line));
        const int64_t seen = watch_.Await(timeoutMs, kWakeMs);
        if (seen < 0) {
            return false;
        }
        *fromHandOver = seen - handedOver;
        const int64_t written = simulator_->FeedLineWriteTime(sequence);
        *fromWrite = written < 0 ? -1 : seen - written;
        return true;
    }

    ~Bench() {
        EndProgram();
        // A static: it may go after the QApplication.
        if (QCoreApplication* application = QCoreApplication::instance()) {
            application->removeEventFilter(&watch_);
        }
        if (simulator_) {
            simulator_->Stop();
        }
    }

private:
    Bench() : folder_("lirnato-loginbench-" + std::to_string(::getpid())) {
        QCoreApplication::instance()->installEventFilter(&watch_);
        sim::SimOptions options;
        options.controlPortEnabled = false;
        options.extrasSeconds = 0;
        simulator_ = std::make_unique<sim::Simulator>(options);
        std::string error;
        if (!simulator_->Start(&error)) {
            error_ = "simulator: " + error;
        }
    }

    simtest::ProbeWatch watch_;
    // The login's real network check runs: no Connection Manager stands in here.
    simtest::ProgramFolder folder_;
    std::unique_ptr<sim::Simulator> simulator_;
    std::string error_;
    bool running_ = false;
    uint64_t probes_ = 0;
};

void BM_LoginToFirstTable(benchmark::State& state) {
    Bench& bench = Bench::Get();
    if (!bench.Error().empty()) {
        state.SkipWithError(bench.Error().c_str());
        return;
    }
    for (auto _ : state) {
        if (!bench.StartProgram()) {
            state.SkipWithError("InitInstance refused");
            return;
        }
        int64_t connected = -1;
        const auto start = Clock::now();
        Bench::PostLogin("demo");
        const bool shown = PumpUntil(
            [&] {
                if (connected < 0 && IsConnected) {
                    connected =
                        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start)
                            .count();
                }
                return TableShown();
            },
            20'000);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!shown) {
            state.SkipWithError("no table was shown");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["connected_ms"] = static_cast<double>(connected) / 1000.0;
        state.counters["rows"] = simtest::RowCount();
        bench.EndProgram();
    }
}
BENCHMARK(BM_LoginToFirstTable)
    ->Iterations(1)
    ->Repetitions(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_LoginStall(benchmark::State& state) {
    Bench& bench = Bench::Get();
    if (!bench.Error().empty()) {
        state.SkipWithError(bench.Error().c_str());
        return;
    }
    const int after = static_cast<int>(state.range(0));
    sim::Simulator& simulator = bench.Simulator();
    for (auto _ : state) {
        if (!bench.StartProgram()) {
            state.SkipWithError("InitInstance refused");
            return;
        }
        simulator.SetStall(sim::StallServer::kAccess,
                           after > 0 ? sim::StallMode::kAfter : sim::StallMode::kNever, after);
        qint64 longest = 0;
        QElapsedTimer sinceTick;
        sinceTick.start();
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { longest = std::max(longest, sinceTick.restart()); });
        ticker.start(10);
        const auto start = Clock::now();
        Bench::PostLogin("demo");
        // "Login fallito" after the silent server: answered as soon as it shows.
        QObject::connect(&ticker, &QTimer::timeout, [] {
            if (QAbstractButton* ok = simtest::BoxButton(simtest::ActiveBox(), QMessageBox::Ok)) {
                ok->click();
            }
        });
        const bool ended = PumpUntil(
            [&] { return !SessionBusy && Clock::now() - start > std::chrono::milliseconds(50); },
            60'000);
        ticker.stop();
        simulator.SetStall(sim::StallServer::kAccess, sim::StallMode::kOff);
        if (!ended) {
            state.SkipWithError("the login did not end");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["longest_stall_ms"] = static_cast<double>(longest);
        bench.EndProgram();
    }
}
BENCHMARK(BM_LoginStall)
    ->Arg(5)
    ->Arg(0)
    ->Iterations(1)
    ->Repetitions(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_RecoveryTime(benchmark::State& state) {
    Bench& bench = Bench::Get();
    if (!bench.Error().empty()) {
        state.SkipWithError(bench.Error().c_str());
        return;
    }
    const int kind = static_cast<int>(state.range(0));
    const bool tunnel = kind == 2;
    sim::Simulator& simulator = bench.Simulator();
    simulator.SetQuoteRate(kLatencyRate);
    for (auto _ : state) {
        if (!bench.LoggedInAs(tunnel ? "tunnel" : "demo") || UseTunnel != tunnel) {
            state.SkipWithError("no session");
            return;
        }
        PumpFor(500);
        const RowRange visible = simtest::VisibleRows();
        const int rows = simtest::RowCount() - visible.end;
        if (rows < 1) {
            state.SkipWithError("no rows below the visible ones");
            return;
        }
        // The recovery of a session that had held: its 30 s of feed are not waited for here, the
        // schedule is put where they would leave it (a session lost on trial waits its turn).
        ResetReconnectSchedule();
        // Every login brings a new ticket: its change marks the reconnection.
        const std::string before = Ticket;
        const auto start = Clock::now();
        if (tunnel) {
            simulator.SetTunnelAnswer(sim::TunnelAnswer::kGone, true);
        } else {
            simulator.DropConnections(kind == 1);
        }
        // Probes are looked for once the session has been lost and opened again: one sent before
        // could still ride on the old connection.
        if (!PumpUntil([&] { return before != Ticket && IsConnected && !SessionBusy; }, 20'000)) {
            state.SkipWithError("the session was not opened again");
            return;
        }
        bool live = false;
        for (int i = 0; !live && Clock::now() - start < std::chrono::seconds(60); ++i) {
            int64_t fromHandOver = -1;
            int64_t fromWrite = -1;
            live = bench.Probe(visible.end + i % rows, 100, &fromHandOver, &fromWrite);
        }
        if (!live) {
            state.SkipWithError("no live quotes within 60 s");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(BM_RecoveryTime)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One probe in flight at a time, a few milliseconds apart, on the rows below the visible ones in
// turn: the walk quotes only the subscribed, visible rows, so no later quote of the same response
// can overwrite a probe before it is looked at (through the tunnel a response carries everything
// of the last third of a second). A probe not seen within 1 s counts as missed.
void BM_QuoteLatency(benchmark::State& state) {
    Bench& bench = Bench::Get();
    if (!bench.Error().empty()) {
        state.SkipWithError(bench.Error().c_str());
        return;
    }
    const bool tunnel = state.range(0) == 1;
    sim::Simulator& simulator = bench.Simulator();
    simulator.SetQuoteRate(kLatencyRate);
    if (!bench.LoggedInAs(tunnel ? "tunnel" : "demo") || UseTunnel != tunnel) {
        state.SkipWithError("no session");
        return;
    }
    for (auto _ : state) {
        PumpFor(500);
        std::vector<int64_t> handOver;
        std::vector<int64_t> written;
        int missed = 0;
        const RowRange visible = simtest::VisibleRows();
        const int rows = simtest::RowCount() - visible.end;
        if (rows < 1) {
            state.SkipWithError("no rows below the visible ones");
            return;
        }
        const auto start = Clock::now();
        // Through the tunnel a probe sent right after a response would always wait the whole
        // pause before the next poll: a random offset spreads the probes over the poll cycle.
        const auto end =
            start + std::chrono::seconds(tunnel ? 3 * kLatencySeconds : kLatencySeconds);
        std::minstd_rand random(7);
        for (int i = 0; Clock::now() < end; ++i) {
            int64_t fromHandOver = -1;
            int64_t fromWrite = -1;
            if (!bench.Probe(visible.end + i % rows, 1000, &fromHandOver, &fromWrite)) {
                ++missed;
            } else {
                handOver.push_back(fromHandOver);
                if (fromWrite >= 0) {
                    written.push_back(fromWrite);
                }
            }
            PumpFor(tunnel ? 5 + static_cast<int>(random() % 400) : 5);
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        auto percentile = [](std::vector<int64_t>& values, double p) {
            if (values.empty()) {
                return 0.0;
            }
            std::sort(values.begin(), values.end());
            const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
            return static_cast<double>(values[at]) / 1000.0;
        };
        state.counters["probes"] = static_cast<double>(handOver.size());
        state.counters["missed"] = missed;
        state.counters["p50_us"] = percentile(handOver, 0.50);
        state.counters["p99_us"] = percentile(handOver, 0.99);
        if (!written.empty()) {
            state.counters["write_p50_us"] = percentile(written, 0.50);
            state.counters["write_p99_us"] = percentile(written, 0.99);
        }
    }
}
BENCHMARK(BM_QuoteLatency)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

void benchtest::EndProgram() {
    Bench::Get().EndProgram();
}
