// An endless news page end to end: the market simulator in-process on loopback (NEWS endless: a
// page without a length whose body goes on as fast as it is read), the program's real window and
// web pane on Qt offscreen, "News" chosen as the menu does. A measurement, not a test: nothing is
// asserted.
//
// BM_EndlessNewsPage: from the command to the error page ("La pagina è troppo grande."), with
// what the simulator wrote of the page before the pane hung up (read_MB; over_limit_KB past the
// pane's limit of kMaxPageBytes, which is what Qt's reply buffer and the two sockets held), and
// the program's resident memory before the page, its highest while the page came, and 1 s after
// the error page (rss_back_KB: after less before).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "bench/feed/QtBenchMain.h"
#include "session/DataSession.h"
#include "session/LoginSequence.h"
#include "session/SettingsStore.h"
#include "sim/Simulator.h"
#include "tests/qt/ProgramFixture.h"
#include "ui/CommandActions.h"
#include "ui/MainWindow.h"
#include "ui/WebPageText.h"
#include "ui/WebPane.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWakeMs = 5;

// The process's resident memory in KiB; 0 when it can't be read.
long ResidentKb() {
    long kb = 0;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            if (std::strncmp(line, "VmRSS:", 6) == 0) {
                kb = std::atol(line + 6);
            }
        }
        std::fclose(status);
    }
    return kb;
}

bool ShowsTooLarge() {
    const std::u16string shown = simtest::Window()->Web().ShownText();
    return shown.find(u"La pagina \u00E8 troppo grande.") != std::u16string::npos;
}

// The simulator and a folder of our own for the program's files, and the program with a
// data-server session made with the simulator's welcome reply and profile (so the news address is
// the simulator's).
class Bench {
public:
    static Bench& Get() {
        static Bench bench;
        return bench;
    }

    const std::string& Error() const { return error_; }
    sim::Simulator& Simulator() { return *simulator_; }

    bool Connected() {
        if (running_ && IsConnected) {
            return true;
        }
        EndProgram();
        if (!simtest::StartProgram(true)) {
            return false;
        }
        running_ = true;
        const std::string reply = simtest::WelcomeReply(simulator_->Ports().access);
        if (ParseWelcomeReply(reply.c_str()) != nullptr) {
            return false;
        }
        ApplyUserProfile();
        const std::string address = DataServerAddress;
        if (!StartDataSession(address.c_str(), Ticket)) {
            return false;
        }
        return simtest::PumpUntil([] { return simtest::FirstTableShown(); }, 20'000, kWakeMs);
    }

    void EndProgram() {
        if (running_) {
            simtest::EndProgram();
            running_ = false;
        }
    }

    ~Bench() {
        EndProgram();
        if (simulator_) {
            simulator_->Stop();
        }
    }

private:
    Bench() : folder_("lirnato-webbench-" + std::to_string(::getpid()), &network_) {
        sim::SimOptions options;
        options.controlPortEnabled = false;
        options.extrasSeconds = 0;
        options.rate = 100;
        simulator_ = std::make_unique<sim::Simulator>(options);
        std::string error;
        if (!simulator_->Start(&error)) {
            error_ = "simulator: " + error;
            return;
        }
        const std::string web = "127.0.0.1:" + std::to_string(simulator_->Ports().web);
        ChartHost.Override(web);
        AlertHost.Override(web);
        HelpHost.Override(web);
    }

    simtest::ConnectedNetwork network_;
    simtest::ProgramFolder folder_;
    std::unique_ptr<sim::Simulator> simulator_;
    std::string error_;
    bool running_ = false;
};

void BM_EndlessNewsPage(benchmark::State& state) {
    Bench& bench = Bench::Get();
    if (!bench.Error().empty()) {
        state.SkipWithError(bench.Error().c_str());
        return;
    }
    for (auto _ : state) {
        if (!bench.Connected()) {
            state.SkipWithError("no session");
            return;
        }
        // Back to the list, and a moment for what the last page left to settle.
        simtest::Window()->Commands().mySecurities->trigger();
        simtest::PumpFor(500, kWakeMs);
        const long before = ResidentKb();
        long highest = before;
        const std::uint64_t pages = bench.Simulator().EndlessNews().pages;
        bench.Simulator().SetEndlessNews(true);
        const auto start = Clock::now();
        simtest::Window()->Commands().news->trigger();
        // The pane may still show the error page of the last run until the new page begins.
        const bool shown = simtest::PumpUntil(
            [&] {
                highest = std::max(highest, ResidentKb());
                return bench.Simulator().EndlessNews().pages > pages && ShowsTooLarge();
            },
            60'000, kWakeMs);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        bench.Simulator().SetEndlessNews(false);
        if (!shown) {
            state.SkipWithError("the error page did not show");
            return;
        }
        simtest::PumpUntil([&] { return !bench.Simulator().EndlessNews().running; }, 10'000,
                           kWakeMs);
        simtest::PumpFor(1000, kWakeMs);
        const long after = ResidentKb();
        const sim::EndlessPageCount page = bench.Simulator().EndlessNews();
        state.SetIterationTime(seconds);
        state.counters["read_MB"] = static_cast<double>(page.bytes) / (1024.0 * 1024.0);
        state.counters["over_limit_KB"] =
            (static_cast<double>(page.bytes) - static_cast<double>(kMaxPageBytes)) / 1024.0;
        state.counters["client_left"] = page.clientLeft ? 1 : 0;
        state.counters["rss_before_MB"] = static_cast<double>(before) / 1024.0;
        state.counters["rss_peak_MB"] = static_cast<double>(highest) / 1024.0;
        state.counters["rss_after_MB"] = static_cast<double>(after) / 1024.0;
        state.counters["rss_back_KB"] = static_cast<double>(after - before);
    }
}
BENCHMARK(BM_EndlessNewsPage)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

void benchtest::EndProgram() {
    Bench::Get().EndProgram();
}
