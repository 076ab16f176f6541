// Fuzzes the simulator's control commands (the control port's lines) on a simulator running
// in-process with no client: every line gets one line back, "OK" or "ERR" and what follows, and
// STATUS stays one JSON object. After each input the simulator is put back to its normal state.
// Input: command lines separated by LF.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "sim/Simulator.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

void CheckAnswer(const std::string& answer) {
    Check(answer.rfind("OK", 0) == 0 || answer.rfind("ERR", 0) == 0);
    Check(answer.find_first_of("\r\n") == std::string::npos);
}

sim::Simulator& Running() {
    static std::unique_ptr<sim::Simulator> simulator = [] {
        sim::SimOptions options;
        options.controlPortEnabled = false;
        options.extrasSeconds = 0;
        auto started = std::make_unique<sim::Simulator>(options);
        if (!started->Start()) {
            std::abort();
        }
        return started;
    }();
    return *simulator;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sim::Simulator& simulator = Running();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (std::size_t start = 0; start <= input.size();) {
        const std::size_t end = std::min(input.find('\n', start), input.size());
        CheckAnswer(simulator.Control(input.substr(start, end - start)));
        start = end + 1;
    }
    const std::string status = simulator.Control("STATUS");
    CheckAnswer(status);
    Check(status.rfind("OK {", 0) == 0 && status.back() == '}');
    for (const char* reset : {"SCENARIO normal", "SILENT off", "LOGIN normal", "CARRIER off",
                              "UPDATE off", "RATE 20", "COMPRESS 15", "EXTRAS 0"}) {
        Check(simulator.Control(reset).rfind("OK", 0) == 0);
    }
    return 0;
}
