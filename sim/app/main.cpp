// lirnato-sim: runs the market simulator until interrupted (or told QUIT on its control port) and
// prints the ports it listens on as one JSON line on stdout.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "sim/Simulator.h"

namespace {

// Written by the signal handler and polled by main's wait loop, which is all the two share. A
// volatile sig_atomic_t is a type the C++ standard lets a handler store to while the interrupted
// code reads it.
volatile std::sig_atomic_t gStop = 0;

// Only records the request: stopping the servers inside a handler could deadlock on a lock the
// interrupted thread holds, so main calls Stop once its loop sees the flag.
void OnSignal(int) {
    gStop = 1;
}

// The caller picks the stream: stdout when help was asked for, stderr after a mistake, so that a
// failed start leaves stdout empty for whoever reads the JSON line.
void Usage(std::FILE* to) {
    std::fputs(
        "usage: lirnato-sim [options]\n"
        "  --bind ADDR          listen on ADDR (default 127.0.0.1)\n"
        "  --host NAME          host named in the welcome reply and the profile\n"
        "  --access-port N      access server (default 9901)\n"
        "  --data-port N        data server over TCP (default 9902)\n"
        "  --tunnel-port N      HTTP tunnel (default 9903)\n"
        "  --web-port N         web pages (default 9904)\n"
        "  --control-port N     control port (default 9905)\n"
        "  --ephemeral          free ports for every server not given explicitly\n"
        "  --seed N             market and price walk (default 1)\n"
        "  --config FILE        accounts, profile and feed settings\n"
        "  --log FILE           append every received command as JSON lines\n"
        "  --scenario NAME      normal silent refuse unavailable malformed message update\n"
        "                       flood drop carrier\n"
        "  --rate N             quote lines per second and client\n"
        "  --compress PERCENT   share of lines sent as compressed frames\n"
        "  --extras SECONDS     pause between spontaneous control lines (0: none)\n"
        "  --instruments N      size of the market (40 to 2000)\n"
        "  --forms LIST         feed forms: all, none or multi,spelling,books,records,tables,\n"
        "                       search,lineends\n"
        "  --log-sent           log every line the feed sends too\n",
        to);
}

// Accepts 0 to 65535 and leaves *port untouched on failure. "99x" fails because strtol stops at
// the x, and an empty text needs its own test because there *end is already the terminator. A
// number too big for long comes back clamped to the limit of long, which the range test rejects.
bool ParsePort(const char* text, uint16_t* port) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || value < 0 || value > 65535) {
        return false;
    }
    *port = static_cast<uint16_t>(value);
    return true;
}

// Same parsing as ParsePort; the upper bound keeps the cast to int lossless.
bool ParseInt(const char* text, int* out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || value < 0 || value > 100000000) {
        return false;
    }
    *out = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    sim::SimOptions options;
    // ports, given and portNames share one index order, which the assignments to options after the
    // loop rely on too.
    uint16_t ports[5] = {9901, 9902, 9903, 9904, 9905};
    bool given[5] = {false, false, false, false, false};
    bool ephemeral = false;
    const char* const portNames[5] = {"--access-port", "--data-port", "--tunnel-port", "--web-port",
                                      "--control-port"};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        }
        // Options without a value are handled before the test for a following argument; otherwise
        // one standing last would be refused as incomplete.
        if (arg == "--ephemeral") {
            ephemeral = true;
            continue;
        }
        if (arg == "--log-sent") {
            options.logSent = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "lirnato-sim: %s needs a value\n", arg.c_str());
            Usage(stderr);
            return 2;
        }
        // Consumes the next argument whatever it looks like, even if it starts with dashes.
        const char* value = argv[++i];
        bool ok = true;
        bool known = false;
        for (int p = 0; p < 5; ++p) {
            if (arg == portNames[p]) {
                known = true;
                given[p] = true;
                ok = ParsePort(value, &ports[p]);
            }
        }
        // Empty on purpose: the port was parsed above, and this branch keeps it from reaching the
        // unknown-option error.
        if (known) {
        } else if (arg == "--bind") {
            options.bindAddress = value;
        } else if (arg == "--host") {
            options.advertisedHost = value;
        } else if (arg == "--seed") {
            char* end = nullptr;
            options.seed = std::strtoull(value, &end, 10);
            ok = *value != '\0' && *end == '\0';
        } else if (arg == "--config") {
            options.configPath = value;
        } else if (arg == "--log") {
            options.logPath = value;
        } else if (arg == "--scenario") {
            options.scenario = value;
        } else if (arg == "--rate") {
            ok = ParseInt(value, &options.rate);
        } else if (arg == "--compress") {
            ok = ParseInt(value, &options.compressPercent);
        } else if (arg == "--extras") {
            ok = ParseInt(value, &options.extrasSeconds);
        } else if (arg == "--instruments") {
            ok = ParseInt(value, &options.instruments);
        } else if (arg == "--forms") {
            options.forms = value;
        } else {
            std::fprintf(stderr, "lirnato-sim: unknown option %s\n", arg.c_str());
            Usage(stderr);
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "lirnato-sim: bad value for %s: %s\n", arg.c_str(), value);
            return 2;
        }
    }
    // Runs after all arguments are read, so the place of --ephemeral doesn't matter: "--web-port
    // 8080 --ephemeral" gives 0, 0, 0, 8080, 0.
    for (int p = 0; p < 5; ++p) {
        if (ephemeral && !given[p]) {
            ports[p] = 0;
        }
    }
    options.accessPort = ports[0];
    options.dataPort = ports[1];
    options.tunnelPort = ports[2];
    options.webPort = ports[3];
    options.controlPort = ports[4];

    // Without this, writing to a connection the peer has closed could kill the whole process;
    // ignored, the write just fails with an error.
    std::signal(SIGPIPE, SIG_IGN);
    // Installed before Start, so an interrupt during startup is remembered and ends the wait loop
    // at its first test.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    sim::Simulator simulator(options);
    std::string error;
    if (!simulator.Start(&error)) {
        std::fprintf(stderr, "lirnato-sim: %s\n", error.c_str());
        // Exit status 1 means the servers didn't start; 2 is kept for command-line mistakes.
        return 1;
    }
    std::printf("%s\n", simulator.PortsJson().c_str());
    // Stdout is fully buffered when piped, so without the flush a parent process waiting for the
    // ports would see nothing until exit.
    std::fflush(stdout);
    while (gStop == 0 && !simulator.QuitRequested()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    simulator.Stop();
    return 0;
}
