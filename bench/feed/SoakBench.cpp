// The soak: the program (its real window, login sequence, receive loops, watchdog, dispatcher and
// quote list on Qt offscreen) against lirnato-sim as a process of its own, through a
// cycle of the simulator's flood and faults, for LIRNATO_SOAK_SECONDS (600 by default). Every
// cycle floods the feed, sends malformed and huge lines, drops the connections (plainly and with
// a reset), falls silent until the watchdog gives up, and puts the carrier's page in the tunnel's
// way; every other cycle runs through the tunnel. The program's resident memory, CPU time and
// open file descriptors are recorded after the first login and at the end, once the feed runs
// normally again (the memory also after every cycle, on stderr). A measurement, not a test:
// nothing is asserted. The test suite runs it for 20 s: the first steps of a cycle (60 s).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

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

using Clock = std::chrono::steady_clock;

constexpr int kWakeMs = 20;

// What the program holds of the machine at one moment.
struct Sample {
    long rssKb = 0;
    double cpuSeconds = 0;
    int fds = 0;
};

Sample TakeSample() {
    Sample sample;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            sample.rssKb = std::atol(line.c_str() + 6);
        }
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    sample.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(fds)) {
            sample.fds += entry->d_name[0] != '.' ? 1 : 0;
        }
        ::closedir(fds);
        --sample.fds;  // the listing's own
    }
    return sample;
}

int SoakSeconds() {
    const char* text = std::getenv("LIRNATO_SOAK_SECONDS");
    const int seconds = text != nullptr ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 600;
}

bool TableShown() {
    return IsConnected && !SessionBusy && simtest::Window()->ViewMode() >= 0 &&
           simtest::RowCount() > 0 && simtest::ListShown();
}

// Answers every message box the program shows (a failed login's among them) with OK, as a user
// would, counting them by their text.
class BoxAnswerer {
public:
    BoxAnswerer() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QMessageBox* box = simtest::ActiveBox();
            if (box == nullptr) {
                return;
            }
            ++seen[box->text().toStdString()];
            if (QAbstractButton* ok = simtest::BoxButton(box, QMessageBox::Ok)) {
                ok->click();
            } else {
                box->reject();
            }
        });
        timer_.start(50);
    }

    std::map<std::string, int> seen;

private:
    QTimer timer_;
};

// Posts the login for the account (its password is its name) and waits for its table; a failed
// login (its box answered) is tried once more, as a user would.
bool LogIn(const char* account, int timeoutMs) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::strcpy(UserName, account);
        std::strcpy(Password, account);
        PostLogin();
        simtest::PumpFor(200, kWakeMs);
        if (simtest::PumpUntil(TableShown, timeoutMs, kWakeMs)) {
            return true;
        }
    }
    return false;
}

// One step of the fault cycle: control commands, then this long with the feed as they left it.
struct Step {
    std::vector<const char*> commands;
    int milliseconds;
};

const std::vector<Step>& Cycle() {
    static const std::vector<Step> cycle = {
        {{"SCENARIO normal", "RATE 200"}, 5'000},
        {{"SCENARIO flood"}, 10'000},
        {{"SCENARIO normal", "RATE 200", "MALFORMED all"}, 5'000},
        {{"MALFORMED huge", "PROBE", "REFRESH", "CARRIER once"}, 5'000},
        {{"DROP"}, 8'000},
        {{"DROP reset"}, 8'000},
        {{"SILENT on"}, 12'000},
        {{"SILENT off", "MESSAGE Prova di resistenza"}, 7'000},
    };
    return cycle;
}

void BM_Soak(benchmark::State& state) {
    simtest::ConnectedNetwork network;
    BoxAnswerer boxes;
    simtest::ProgramFolder folder("lirnato-soak-" + std::to_string(::getpid()), &network);
    simtest::SimProcess simulator;
    std::string error;
    if (!simulator.Start({"--rate", "200", "--extras", "5", "--instruments", "600"}, &error)) {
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
    const int seconds = SoakSeconds();
    for (auto _ : state) {
        if (!LogIn("demo", 30'000)) {
            state.SkipWithError("no first table");
            break;
        }
        simtest::PumpFor(10'000, kWakeMs);
        const Sample start = TakeSample();
        const int bringUpsBefore = network.bringUps;
        const auto begun = Clock::now();
        const auto deadline = begun + std::chrono::seconds(seconds);
        int cycles = 0;
        int lostLogins = 0;
        while (Clock::now() < deadline) {
            const char* account = cycles % 2 == 0 ? "demo" : "tunnel";
            if ((cycles > 0 || std::strcmp(UserName, account) != 0) && !LogIn(account, 30'000)) {
                ++lostLogins;
            }
            for (const Step& step : Cycle()) {
                for (const char* command : step.commands) {
                    simulator.Control(command);
                }
                simtest::PumpFor(step.milliseconds, kWakeMs);
                if (Clock::now() >= deadline) {
                    break;
                }
            }
            ++cycles;
            const Sample now = TakeSample();
            std::fprintf(stderr, "soak: cycle %d (%s) rss %ld kB, fds %d, cpu %.1f s\n", cycles,
                         account, now.rssKb, now.fds, now.cpuSeconds);
        }
        // The end is measured as the start was: a normal feed, logged in, settled.
        simulator.Control("SCENARIO normal");
        simulator.Control("RATE 200");
        if (!simtest::PumpUntil(TableShown, 20'000, kWakeMs) && !LogIn("demo", 30'000)) {
            ++lostLogins;
        }
        simtest::PumpFor(10'000, kWakeMs);
        const Sample end = TakeSample();
        const double elapsed = std::chrono::duration<double>(Clock::now() - begun).count();
        state.SetIterationTime(elapsed);
        state.counters["rss_start_kB"] = static_cast<double>(start.rssKb);
        state.counters["rss_end_kB"] = static_cast<double>(end.rssKb);
        state.counters["fds_start"] = start.fds;
        state.counters["fds_end"] = end.fds;
        state.counters["cpu_s"] = end.cpuSeconds - start.cpuSeconds;
        state.counters["cpu_share"] = (end.cpuSeconds - start.cpuSeconds) / elapsed;
        state.counters["cycles"] = cycles;
        state.counters["logins"] = network.bringUps - bringUpsBefore;
        state.counters["lost_logins"] = lostLogins;
        int shown = 0;
        for (const auto& [text, count] : boxes.seen) {
            std::fprintf(stderr, "soak: message box \"%s\" %d times\n", text.c_str(), count);
            shown += count;
        }
        state.counters["message_boxes"] = shown;
    }
    simtest::EndProgram();
    simulator.Stop();
}
BENCHMARK(BM_Soak)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

// BM_Soak ends the program it started itself.
void benchtest::EndProgram() {}
