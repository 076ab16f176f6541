// What the simulator's servers share: configuration, market, log, tickets, alerts, and the
// switches of the control interface (scenario, faults, rate), read by every connection. Scalar
// switches are atomics; the rest is guarded by the state's mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sim/CommandLog.h"
#include "sim/ListFlood.h"
#include "sim/Market.h"
#include "sim/SimConfig.h"
#include "sim/Simulator.h"

namespace sim {

// A control line or fault that every feed session sends once, in order.
struct Injection {
    uint64_t sequence = 0;
    // "malformed", "message", "probe", "echo", "refresh", "info", "line", "flood"
    std::string kind;
    std::string text;
};

struct Alert {
    std::string user;
    std::string code;
    std::string description;
    std::string condition;
    std::string lower;
    std::string upper;
    bool bySms = true;
    std::string recipient;
};

struct SimState {
    SimState(SimConfig configuration, uint64_t marketSeed)
        : config(std::move(configuration)),
          market(marketSeed, config.instruments),
          seed(marketSeed),
          rate(config.rate),
          compressPercent(config.compressPercent),
          extrasSeconds(config.extrasSeconds),
          forms(config.forms),
          updateVersion(config.updateVersion),
          updateUrl(config.updateUrl) {}

    const SimConfig config;
    Market market;
    const uint64_t seed;
    CommandLog log;
    std::string host = "127.0.0.1";  // advertised in the welcome reply and the profile
    uint16_t dataPort = 0;
    uint16_t tunnelPort = 0;
    uint16_t webPort = 0;

    std::atomic<bool> silent{false};
    std::atomic<int> rate;
    std::atomic<int> compressPercent;
    std::atomic<int> extrasSeconds;
    std::atomic<uint64_t> dropGeneration{0};
    std::atomic<bool> dropWithReset{false};
    std::atomic<uint64_t> nextConnection{1};
    std::atomic<uint64_t> quoteLines{0};
    std::atomic<int> feedSessions{0};
    std::atomic<int> malformedSeconds{0};  // > 0: every session sends malformed lines this often
    std::atomic<int> dropAfterSeconds{0};  // > 0: feed connections are dropped after this long
    // > 0: a feed session (TCP connection or tunnel session) ends this many ms after it echoed
    // START-MARKER, the end of its handshake
    std::atomic<int> dropAfterMarkerMs{0};
    std::atomic<CarrierMode> carrierMode{CarrierMode::kOff};
    std::atomic<uint64_t> carrierPages{0};
    std::atomic<unsigned> forms;  // FeedForm bits
    std::atomic<bool> logSent{false};
    std::atomic<uint64_t> cycles{0};  // malformed-input cycles started, for their labels
    // How each StallServer meets connections, and the delay of StallMode::kAfter.
    std::atomic<StallMode> stallModes[3] = {StallMode::kOff, StallMode::kOff, StallMode::kOff};
    std::atomic<int> stallSeconds[3] = {0, 0, 0};
    std::atomic<TunnelAnswer> tunnelAnswer{TunnelAnswer::kNormal};
    std::atomic<bool> tunnelAnswerOnce{false};
    // NEWS endless: the news page never ends; what the endless pages did (EndlessPageCount).
    std::atomic<bool> endlessNews{false};
    std::atomic<uint64_t> endlessPages{0};
    std::atomic<uint64_t> endlessBytes{0};
    std::atomic<bool> endlessRunning{false};
    std::atomic<bool> endlessClientLeft{false};
    // Per ListFloodKind: raised by "<word> off"; a flood started under another value ends.
    std::atomic<uint64_t> listFloodStops[kListFloodKinds] = {0, 0, 0};

    std::mutex mutex;  // guards everything below
    LoginMode loginMode = LoginMode::kNormal;
    std::string loginText;
    std::string updateVersion;
    std::string updateUrl;
    std::string sessionMessage;  // SHOWMSG text every new session sends after START-MARKER
    std::vector<Injection> injections;
    std::map<std::string, std::string> tickets;  // ticket -> user
    std::vector<Alert> alerts;
    uint64_t ticketCounter = 0;
    // Sequence of a "line" injection -> steady_clock nanoseconds at which a TCP feed connection's
    // send of its last byte returned (the first connection to send it); the newest 256 are kept.
    std::map<uint64_t, int64_t> lineWrites;

    // True when the carrier's gateway takes this tunnel request; "once" is used up by it.
    bool CarrierTakesRequest() {
        CarrierMode mode = carrierMode.load();
        while (mode == CarrierMode::kOnce &&
               !carrierMode.compare_exchange_weak(mode, CarrierMode::kOff)) {
        }
        if (mode == CarrierMode::kOff) {
            return false;
        }
        ++carrierPages;
        return true;
    }

    StallMode StallOf(StallServer server) const {
        return stallModes[static_cast<int>(server)].load();
    }

    // What the tunnel answers this request; a "once" answer is used up by it.
    TunnelAnswer TunnelAnswerForRequest() {
        const TunnelAnswer answer = tunnelAnswer.load();
        if (answer != TunnelAnswer::kNormal && tunnelAnswerOnce.exchange(false)) {
            TunnelAnswer expected = answer;
            tunnelAnswer.compare_exchange_strong(expected, TunnelAnswer::kNormal);
        }
        return answer;
    }

    std::string WebHost() const { return host + ":" + std::to_string(webPort); }

    // Queues a control line or fault for every feed session; returns its sequence.
    uint64_t Inject(std::string kind, std::string text = {}) {
        std::lock_guard<std::mutex> lock(mutex);
        const uint64_t sequence = injections.empty() ? 1 : injections.back().sequence + 1;
        injections.push_back({sequence, std::move(kind), std::move(text)});
        if (injections.size() > 256) {
            injections.erase(injections.begin());
        }
        return sequence;
    }

    // Notes when a "line" injection went out; later connections sending it change nothing.
    void RecordLineWrite(uint64_t sequence, int64_t nanoseconds) {
        std::lock_guard<std::mutex> lock(mutex);
        lineWrites.emplace(sequence, nanoseconds);
        while (lineWrites.size() > 256) {
            lineWrites.erase(lineWrites.begin());
        }
    }

    // The user of a ticket handed out by the access server, or empty.
    std::string UserOfTicket(const std::string& ticket) {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = tickets.find(ticket);
        return found == tickets.end() ? std::string() : found->second;
    }
};

}  // namespace sim
