// A server that fills the program's lists without measure: lirnato-sim as a process of its own
// sends 100 000 instruments of one table (/0), 20 000 tables (/1) or a search answer of 100 000
// results (/2) to the program (its real window, receive loop, dispatcher and quote list on Qt
// offscreen, a fresh program and session each run), and then an echo. Measured: from the write of
// the echo's last byte to the program's answer at the simulator; the program's resident memory
// before, after and at its peak; the UI thread's longest stall (the longest gap between the ticks
// of a 10 ms timer on it), all for the whole flood.
//
// BM_EndlessList/0, /1, /2: the same kinds without end, for LIRNATO_ENDLESS_SECONDS (60 by
// default), an echo every second: the slowest answer, the memory at the start and the end, the
// longest stall.
//
// A measurement, not a test: nothing is asserted. The test suite runs the endless floods for 2 s.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/feed/QtBenchMain.h"
#include "session/SystemReset.h"
#include "tests/qt/ProgramFixture.h"
#include "tests/qt/SimProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWakeMs = 5;
const char* const kWords[] = {"ITEMS", "TABLES", "RESULTS"};
const char* const kCounts[] = {"100000", "20000", "100000"};

// Resident memory now and at its peak since ResetPeak, in MB.
double RssMb(const char* field = "VmRSS:") {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0) {
            return static_cast<double>(std::atol(line.c_str() + std::strlen(field))) / 1024.0;
        }
    }
    return -1;
}

void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

int EndlessSeconds() {
    const char* text = std::getenv("LIRNATO_ENDLESS_SECONDS");
    const int seconds = text != nullptr ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 60;
}

// The longest gap between the ticks of a 10 ms timer on the UI thread since it was made.
class StallWatch {
public:
    StallWatch() {
        since_.start();
        QObject::connect(&ticker_, &QTimer::timeout,
                         [this] { longest_ = std::max(longest_, since_.restart()); });
        ticker_.start(10);
    }
    double LongestMs() const { return static_cast<double>(longest_); }

private:
    QTimer ticker_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

// The simulator, the program's folder, and the program with a live session, made afresh for each
// run; its error text says why it could not be.
class Scene {
public:
    Scene() : folder_("lirnato-hostilebench-" + std::to_string(::getpid()), &network_) {
        if (!simulator_.Start(
                {"--log", folder_.LogPath().string(), "--extras", "0", "--rate", "20"}, &error_)) {
            error_ = "simulator: " + error_;
            return;
        }
        ResetSystemState();
        if (!simtest::StartProgram(true)) {
            error_ = "InitInstance refused";
            return;
        }
        if (!simtest::StartSessionWithTicket(simulator_.Ports().access, simulator_.Ports().data,
                                             &error_) ||
            !simtest::PumpUntil(simtest::FirstTableShown, 20'000, kWakeMs)) {
            error_ = "no first table " + error_;
            return;
        }
        CloseResultsDialogs();
        simtest::PumpFor(500, kWakeMs);
    }
    ~Scene() {
        simtest::EndProgram();
        simulator_.Stop();
        ResetSystemState();
        // What the run freed goes back to the system, so that the next run's memory starts low.
        malloc_trim(0);
    }

    const std::string& Error() const { return error_; }
    std::string Control(const std::string& command) { return simulator_.Control(command); }

    // Milliseconds from the write of an echo to the program's answer; -1 for none within 120 s.
    double EchoMs() {
        const std::int64_t ns = simtest::EchoAnswerTime(
            [this](const std::string& command) { return simulator_.Control(command); },
            folder_.LogPath(), "H20-" + std::to_string(++echoes_), 120'000, kWakeMs);
        return ns < 0 ? -1 : static_cast<double>(ns) / 1e6;
    }

private:
    // A search answer opens its results dialog: closed at once, as a user would.
    void CloseResultsDialogs() {
        simtest::WhenDialogShows(QStringLiteral("searchResultsDialog"), [this](QDialog* dialog) {
            dialog->reject();
            CloseResultsDialogs();
        });
    }

    simtest::ConnectedNetwork network_;
    simtest::ProgramFolder folder_;
    simtest::SimProcess simulator_;
    std::string error_;
    int echoes_ = 0;
};

void BM_HostileList(benchmark::State& state) {
    const auto kind = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        Scene scene;
        if (!scene.Error().empty()) {
            state.SkipWithError(scene.Error().c_str());
            return;
        }
        const double before = RssMb();
        ResetPeak();
        StallWatch stalls;
        const auto start = Clock::now();
        scene.Control(std::string(kWords[kind]) + " " + kCounts[kind]);
        const double echo = scene.EchoMs();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (echo < 0) {
            state.SkipWithError("no answer to the echo");
            return;
        }
        state.counters["echo_ms"] = echo;
        state.counters["stall_ms"] = stalls.LongestMs();
        state.counters["rss_before_MB"] = before;
        state.counters["rss_after_MB"] = RssMb();
        state.counters["rss_peak_MB"] = RssMb("VmHWM:");
    }
}
BENCHMARK(BM_HostileList)
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_EndlessList(benchmark::State& state) {
    const auto kind = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        Scene scene;
        if (!scene.Error().empty()) {
            state.SkipWithError(scene.Error().c_str());
            return;
        }
        const double before = RssMb();
        StallWatch stalls;
        const auto start = Clock::now();
        const auto end = start + std::chrono::seconds(EndlessSeconds());
        scene.Control(std::string(kWords[kind]) + " endless");
        double slowest = 0;
        while (Clock::now() < end) {
            simtest::PumpFor(1000, kWakeMs);
            const double echo = scene.EchoMs();
            if (echo < 0) {
                state.SkipWithError("no answer to the echo");
                return;
            }
            slowest = std::max(slowest, echo);
        }
        scene.Control(std::string(kWords[kind]) + " off");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["echo_max_ms"] = slowest;
        state.counters["stall_ms"] = stalls.LongestMs();
        state.counters["rss_before_MB"] = before;
        state.counters["rss_after_MB"] = RssMb();
    }
}
BENCHMARK(BM_EndlessList)
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

// Each run ends the program it started itself.
void benchtest::EndProgram() {}
