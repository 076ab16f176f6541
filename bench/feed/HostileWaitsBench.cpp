// The waits against servers that misbehave, at full length on the real clock: the program (its
// real window, login sequence, receive loops, watchdog and reconnection on Qt offscreen) against
// lirnato-sim as a process of its own. A measurement, not a test: nothing is asserted.
//
// BM_DroppedSessions/0 (TCP) and /1 (tunnel): every session ends half a second after its
// handshake (DROPAFTER 500) for 30 s; counts the logins (the program's network bring-ups) and the
// program's CPU time.
//
// BM_CarrierPage: the carrier's gateway answers every tunnel request with its page (CARRIER on)
// for 20 s; counts the tunnel's requests (the pages served) and the program's CPU time.
//
// LIRNATO_HOSTILE_SECONDS shortens both spans to that many seconds (the test suite's brief run).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/feed/QtBenchMain.h"
#include "session/DataSession.h"
#include "session/LoginSequence.h"
#include "session/SessionCommands.h"
#include "session/SettingsStore.h"
#include "session/SystemReset.h"
#include "tests/qt/ProgramFixture.h"
#include "tests/qt/SimProcess.h"
#include "ui/MainWindow.h"

namespace {

constexpr int kWakeMs = 20;

double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

int SpanSeconds(int full) {
    const char* text = std::getenv("LIRNATO_HOSTILE_SECONDS");
    const int seconds = text != nullptr ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : full;
}

bool TableShown() {
    return IsConnected && !SessionBusy && simtest::Window()->ViewMode() >= 0 &&
           simtest::RowCount() > 0 && simtest::ListShown();
}

// The carrier's pages the simulator served so far, read from its STATUS (-1 when unreadable).
long CarrierPages(const simtest::SimProcess& simulator) {
    const std::string status = simulator.Control("STATUS");
    const std::string key = "\"carrierPages\":";
    const std::size_t at = status.find(key);
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + key.size());
}

// The program against lirnato-sim, logged in with account; run gets the simulator and the
// network once the first table is shown, and sets the counters.
template <typename Run>
void AgainstTheSimulator(benchmark::State& state, const char* account, Run run) {
    simtest::ConnectedNetwork network;
    simtest::ProgramFolder folder("lirnato-hostile-" + std::to_string(::getpid()), &network);
    simtest::SimProcess simulator;
    std::string error;
    if (!simulator.Start({"--rate", "100"}, &error)) {
        state.SkipWithError(("simulator: " + error).c_str());
        return;
    }
    ResetSystemState();
    if (!simtest::StartProgram(true)) {
        state.SkipWithError("InitInstance refused");
        return;
    }
    ServerList.Clear();
    ServerList.Append("127.0.0.1:" + std::to_string(simulator.Ports().access));
    for (auto _ : state) {
        std::strcpy(UserName, account);
        std::strcpy(Password, account);
        PostLogin();
        if (!simtest::PumpUntil(TableShown, 30'000, kWakeMs)) {
            state.SkipWithError("no first table");
            break;
        }
        simtest::PumpFor(1000, kWakeMs);
        const auto begun = std::chrono::steady_clock::now();
        run(simulator, network);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count());
    }
    simtest::EndProgram();
    simulator.Stop();
}

void BM_DroppedSessions(benchmark::State& state) {
    const bool tunnel = state.range(0) != 0;
    AgainstTheSimulator(state, tunnel ? "tunnel" : "demo",
                        [&state](simtest::SimProcess& simulator, simtest::ConnectedNetwork& net) {
                            const int bringUps = net.bringUps;
                            const double cpu = CpuSeconds();
                            simulator.Control("DROPAFTER 500");
                            simtest::PumpFor(SpanSeconds(30) * 1000, kWakeMs);
                            simulator.Control("DROPAFTER off");
                            state.counters["logins"] = net.bringUps - bringUps;
                            state.counters["cpu_s"] = CpuSeconds() - cpu;
                        });
}
BENCHMARK(BM_DroppedSessions)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_CarrierPage(benchmark::State& state) {
    AgainstTheSimulator(
        state, "tunnel", [&state](simtest::SimProcess& simulator, simtest::ConnectedNetwork&) {
            const long pages = CarrierPages(simulator);
            const double cpu = CpuSeconds();
            simulator.Control("CARRIER on");
            simtest::PumpFor(SpanSeconds(20) * 1000, kWakeMs);
            simulator.Control("CARRIER off");
            state.counters["requests"] = static_cast<double>(CarrierPages(simulator) - pages);
            state.counters["cpu_s"] = CpuSeconds() - cpu;
        });
}
BENCHMARK(BM_CarrierPage)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

// Each benchmark ends the program it started itself.
void benchtest::EndProgram() {}
