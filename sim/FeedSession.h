// One client's conversation with the data server, whatever carries it (a TCP connection or a
// tunnel session): answers the commands, keeps the subscriptions, and produces the feed (quote
// lines for the subscribed codes only, control lines, injected faults) as framed output. The
// caller serialises access; a session is used by one thread at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/ClientCommand.h"
#include "sim/ListFlood.h"
#include "sim/Market.h"
#include "sim/Rng.h"
#include "sim/SimState.h"

namespace sim {

class FeedSession {
public:
    using Clock = std::chrono::steady_clock;

    FeedSession(SimState& state, uint64_t connection, std::string user, std::string transport);
    ~FeedSession();
    FeedSession(const FeedSession&) = delete;
    FeedSession& operator=(const FeedSession&) = delete;

    // Logs and answers one command line (without its line end).
    void Handle(std::string_view line);

    // Produces what is due by now: injected lines, quotes at the current rate, spontaneous control
    // lines. Produces nothing while the simulator is silent.
    void Tick(Clock::time_point now);

    size_t PendingBytes() const { return out_.size(); }
    bool LoggedOut() const { return loggedOut_; }
    // Whether the session is to end by now because it echoed START-MARKER at least the
    // simulator's dropAfterMarkerMs ago (DROPAFTER); never while that is 0.
    bool DueToDrop(Clock::time_point now) const;

    // A "line" injection in the text the last TakeAll returned: its sequence and the offset just
    // past its line end.
    struct LineMark {
        uint64_t sequence;
        size_t end;
    };

    // Takes everything produced so far; TakenMarks then names the injected lines in it.
    std::string TakeAll();
    const std::vector<LineMark>& TakenMarks() const { return takenMarks_; }
    // Takes whole lines up to maxBytes (at least one line when any is pending). Injected lines
    // taken this way are not marked.
    std::string TakeLines(size_t maxBytes);

private:
    struct Subscription {
        size_t index;
        bool details;
    };

    void Emit(std::string_view text, bool mayCompress = true);
    void EmitBytes(std::string bytes);
    void LogSent(std::string_view text, std::string_view frame = {});
    QuoteStyle Style();
    void AppendForeignCode(std::string& line);
    void EmitTables();
    void EmitLateTables();
    void EmitSearchAnswer(const std::vector<std::string>& items);
    void EmitCycle();
    void EmitSnapshot(size_t index, bool details);
    void ApplyInjection(const Injection& injection);
    void EmitMalformed(std::string_view kind);
    void EmitExtra();
    Subscription* Find(size_t index);
    // The next injection not applied yet, taken; false when there is none.
    bool TakeInjection(Injection* next);
    // A "flood" injection ("<kind> <count> <stop value>"): the session's flood from now on.
    void StartListFlood(std::string_view text);
    // Sends the flood's lines while the backlog has room; true once it is over (or stopped).
    bool ContinueListFlood();
    void EndListFlood();

    SimState& state_;
    uint64_t connection_;
    std::string user_;
    std::string transport_;
    Rng rng_;
    std::vector<Subscription> subscriptions_;
    bool tablesSent_ = false;
    bool lateTablesDue_ = false;  // the tables held back from the REFRESH block
    bool loggedOut_ = false;
    bool markerEchoed_ = false;
    Clock::time_point markerAt_;  // when START-MARKER was first echoed
    uint64_t seenInjection_ = 0;
    std::optional<ListFlood> flood_;
    ListFloodKind floodKind_ = ListFloodKind::kTables;
    uint64_t floodStop_ = 0;                       // listFloodStops[kind] it was started under
    uint64_t floodNumbers_[kListFloodKinds] = {};  // the next flood's first number, per kind
    uint64_t echoCounter_ = 0;
    double quoteCredit_ = 0;
    Clock::time_point lastTick_;
    Clock::time_point nextExtra_;
    Clock::time_point nextMalformed_;
    std::string out_;
    std::deque<size_t> lineSizes_;      // sizes of the produced lines, so tunnels cut whole lines
    std::vector<LineMark> marks_;       // injected lines in out_
    std::vector<LineMark> takenMarks_;  // those of the last TakeAll
};

}  // namespace sim
