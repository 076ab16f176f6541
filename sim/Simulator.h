// The market simulator: one peer that plays every server the Lirnato client talks to (access
// server, data server over TCP, the same feed through the HTTP tunnel, and the web server), on
// 127.0.0.1 unless told otherwise, in-process or as the lirnato-sim command. Its control
// interface switches scenarios and faults while it runs, from C++ or through a text-line control
// port (commands in sim/README.md).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "sim/ListFlood.h"

namespace sim {

// What the access server answers to every login.
enum class LoginMode { kNormal, kRefuse, kUnavailable, kText };

// When the carrier's gateway answers tunnel requests with its own page instead of passing them
// on: never, every request, or the next request only.
enum class CarrierMode { kOff, kOn, kOnce };

// The servers whose connections can be stalled.
enum class StallServer { kAccess, kData, kTunnel };

// How a server meets a new connection: as usual; it accepts and reads, then never answers; it
// answers only after a delay; or its listener's backlog is full and nothing is accepted, so that a
// client's connect never completes.
enum class StallMode { kOff, kNever, kAfter, kBacklog };

// What the tunnel answers a request before the data server sees it: as usual (kNormal); at once,
// with no body, the status 410, 404 or 500, or an empty 200; or as usual but every response ended
// by a TCP reset once the client has acknowledged its bytes (kReset).
enum class TunnelAnswer { kNormal, kGone, kNotFound, kServerError, kEmpty, kReset };

// Of the endless news pages served (Simulator::SetEndlessNews): how many began, the body bytes the
// latest one wrote (so far, while it runs), and whether it ended because the client went away
// rather than at the simulator's stop or its cap.
struct EndlessPageCount {
    uint64_t pages = 0;
    uint64_t bytes = 0;
    bool running = false;
    bool clientLeft = false;
};

// The most an endless page writes: many times what any client of ours reads of a page, so that
// a client that never stops reading fails its test instead of filling the machine's memory.
inline constexpr uint64_t kEndlessPageCap = 256ull * 1024 * 1024;

struct SimOptions {
    std::string bindAddress = "127.0.0.1";
    std::string advertisedHost;  // host named in the welcome reply; empty: the bind address
    // 0 picks a free port.
    uint16_t accessPort = 0;
    uint16_t dataPort = 0;
    uint16_t tunnelPort = 0;
    uint16_t webPort = 0;
    uint16_t controlPort = 0;
    bool controlPortEnabled = true;
    uint64_t seed = 1;
    std::string configPath;  // optional configuration file (format in SimConfig.h)
    std::string configText;  // optional configuration text, applied after the file
    std::string logPath;     // optional JSON-lines log of every received command
    std::string scenario = "normal";
    // Overrides of the configuration; -1 keeps the configured value.
    int rate = -1;
    int compressPercent = -1;
    int extrasSeconds = -1;
    int instruments = -1;
    std::string forms;     // feed form families (sim/FeedForms.h); empty keeps the configured ones
    bool logSent = false;  // log every line the feed sends, as server "sent"
};

struct SimPorts {
    uint16_t access = 0;
    uint16_t data = 0;
    uint16_t tunnel = 0;
    uint16_t web = 0;
    uint16_t control = 0;
};

class Simulator {
public:
    explicit Simulator(SimOptions options);
    ~Simulator();  // stops the servers
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Reads the configuration, binds every port and starts serving. Returns false with a message
    // (bad configuration, unknown scenario, a port in use, the log can't be opened); nothing is
    // left running then.
    bool Start(std::string* error = nullptr);
    // Closes every listener and connection and joins all threads. Safe to call twice.
    void Stop();

    SimPorts Ports() const;
    // {"host":"127.0.0.1","access":9901,"data":...,"tunnel":...,"web":...,"control":...}
    std::string PortsJson() const;

    // Runs one control command (the control port's syntax) and returns its one-line answer,
    // "OK ..." or "ERR ...".
    std::string Control(std::string_view commandLine);

    // Typed forms of the main control commands. Each takes effect at once for every connection.
    bool SetScenario(std::string_view name);  // false for an unknown name
    void SetSilent(bool silent);
    void SetLoginMode(LoginMode mode, std::string text = {});
    void SetQuoteRate(int linesPerSecond);
    void SetCompressedShare(int percent);
    void DropConnections(bool reset);
    bool InjectMalformed(std::string_view kind);  // false for an unknown kind
    void SendUserMessage(std::string text);
    void OfferUpdate(std::string version, std::string url = {});
    // The tunnel's requests are answered by the carrier's page (sim/CarrierPage.h); such a
    // request never reaches the data server, so its commands are lost and no session changes.
    void SetCarrierPage(CarrierMode mode);
    // The feed's form families (bits of sim/FeedForms.h), at once for every session.
    void SetForms(unsigned forms);
    unsigned Forms() const;
    // Every line the feed sends is logged (server "sent", its text before compression).
    void SetLogSent(bool on);
    // How the server meets connections from now on; seconds is the delay of kAfter. Returns false
    // when the backlog can't be filled (the server then stays as it was).
    bool SetStall(StallServer server, StallMode mode, int seconds = 0);
    // What the tunnel answers every request from now on, or the next one only.
    void SetTunnelAnswer(TunnelAnswer answer, bool once = false);
    // Every feed session, over TCP or through the tunnel, ends ms after it echoed START-MARKER
    // (its connection closed; a tunnel session forgotten, so that its next request gets 410);
    // 0 for never.
    void SetDropAfterHandshake(int ms);

    // The news page (/news.html) from now on: a page whose body never ends (no Content-Length,
    // written as fast as the client takes it until the client goes, at most kEndlessPageCap
    // bytes), or the usual one.
    void SetEndlessNews(bool endless);
    EndlessPageCount EndlessNews() const;

    // Every feed session sends a hostile list (sim/ListFlood.h): count new tables, instruments of
    // one table or search results, 0 for no end, as fast as its client takes them. A flood with an
    // end goes out before anything queued after it (a SendFeedLine then follows its last line);
    // one without lets the rest through between its lines. A session's new flood replaces its
    // running one. Nothing while the simulator is not running.
    void FloodList(ListFloodKind kind, uint64_t count);
    // Ends the floods of kind in every session, and those queued and not begun.
    void StopListFlood(ListFloodKind kind);

    // Queues one feed line (text without its line end) that every TCP feed connection sends once,
    // exactly as given, then CR LF, in order with the rest of its feed; through the tunnel it goes
    // out unmarked. Returns its sequence for FeedLineWriteTime; 0, sending nothing, when the
    // simulator is not running or the text is empty or holds CR or LF.
    uint64_t SendFeedLine(std::string text);
    // When the first TCP connection's send of that line's last byte returned, in nanoseconds of
    // std::chrono::steady_clock since its epoch (the clock is shared in-process); -1 while no
    // connection has written it (or for an unknown or long-forgotten sequence).
    int64_t FeedLineWriteTime(uint64_t sequence) const;

    size_t AlertCount() const;
    uint64_t QuoteLinesSent() const;
    uint64_t CarrierPagesServed() const;
    // True after the control command QUIT; the command's main loop ends then.
    bool QuitRequested() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sim
