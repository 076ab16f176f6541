// The data server's side of the feed; see FeedSession.h.
#include "sim/FeedSession.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "sim/FeedForms.h"
#include "sim/FeedFrame.h"
#include "sim/MalformedCycle.h"

namespace sim {
namespace {

// Codes beyond this number get neither a place nor a snapshot; those already held can still change
// between list values and details.
constexpr size_t kMaxSubscriptions = 500;
constexpr size_t kBacklogLimit = 1 << 20;  // stop producing quotes while this much waits
constexpr size_t kListLineBytes = 1800;    // SUBSET and ILIST lines are cut near this size

// Tables announced after the marker: the last instruments of each table held back from the
// REFRESH block, and a table of its own.
constexpr size_t kHeldBack = 2;
const char* const kLateTable = "Nuove Quotazioni";

std::string CaseOf(std::string text, bool upper) {
    for (char& c : text) {
        // toupper and tolower are defined only for values of unsigned char, so a letter outside
        // ASCII must not arrive as a negative number.
        c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c))
                                    : std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// The "code=name" items of instruments [from, to), joined by "|".
std::string TableItems(const Market& market, const std::vector<int>& instruments, size_t from,
                       size_t to) {
    // Takes positions within the table's list, not market indexes; the list maps one to the other.
    // An empty range gives an empty text.
    std::string items;
    for (size_t i = from; i < to; ++i) {
        const InstrumentDef& def = market.Def(static_cast<size_t>(instruments[i]));
        items += (i == from ? "" : "|") + def.code + "=" + def.name;
    }
    return items;
}

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

}  // namespace

FeedSession::FeedSession(SimState& state, uint64_t connection, std::string user,
                         std::string transport)
    : state_(state),
      connection_(connection),
      user_(std::move(user)),
      transport_(std::move(transport)),
      rng_(MixSeed(state.seed, 7000 + connection)),
      lastTick_(Clock::now()) {
    {
        // Starts after the newest injection, so a new session doesn't replay what was injected
        // before it connected.
        std::lock_guard<std::mutex> lock(state_.mutex);
        seenInjection_ = state_.injections.empty() ? 0 : state_.injections.back().sequence;
    }
    const int extras = state_.extrasSeconds.load();
    // The time is set even while extras are off, because Tick looks at the current setting and
    // they may be switched on later.
    nextExtra_ = lastTick_ + std::chrono::seconds(extras > 0 ? extras : 1);
    nextMalformed_ = lastTick_ + std::chrono::seconds(2);
    ++state_.feedSessions;
}

FeedSession::~FeedSession() {
    --state_.feedSessions;
}

// The one way into out_. The sizes must add up to the length of out_, since TakeLines cuts by
// them, so nothing may be appended elsewhere. One call counts as one line, whatever line ends its
// bytes hold.
void FeedSession::EmitBytes(std::string bytes) {
    lineSizes_.push_back(bytes.size());
    out_ += bytes;
}

void FeedSession::LogSent(std::string_view text, std::string_view frame) {
    if (!state_.logSent.load()) {
        return;
    }
    // The text is logged readable, before compression; the extra field only tells which kind of
    // frame carried it.
    if (frame.empty()) {
        state_.log.Write(connection_, transport_, "sent", text);
    } else {
        state_.log.Write(connection_, transport_, "sent", text, {{"frame", frame}});
    }
}

// Reads the switches at each call, so a change of forms shows from the next style on. The style
// points to this session's rng_ and must not outlive the session.
QuoteStyle FeedSession::Style() {
    const unsigned forms = state_.forms.load();
    QuoteStyle style;
    style.rng = &rng_;
    style.spelling = (forms & kFormSpelling) != 0;
    style.shortBooks = (forms & kFormBooks) != 0;
    style.allRecords = (forms & kFormRecords) != 0;
    return style;
}

// Takes a line without its end, may wrap it in a frame, logs it, adds an end and queues it.
// Callers pass false for mayCompress where the client must see the text plainly.
void FeedSession::Emit(std::string_view text, bool mayCompress) {
    std::string line;
    std::string_view frame;
    const int percent = state_.compressPercent.load();
    // Percent is tested first, so that no random number is drawn while compression is off.
    if (mayCompress && percent > 0 && rng_.Chance(percent)) {
        // Small dictionaries make the reset code appear inside ordinary frames.
        static const int kResetPoints[] = {300, 600, 1024, 4096};
        const int resetAt = kResetPoints[rng_.Range(0, 3)];
        if (rng_.Chance(60)) {
            // The two header bytes carry nothing for the client; CR in them is legal and must
            // not end the line.
            const int pick = static_cast<int>(rng_.Range(0, 9));
            // Picks 0, 1 and 2 put CR in the first byte, 0 and 4 put it in the second, and 5 puts
            // LF there. Pick 0 thus gives two CRs in a row; otherwise the byte is anything from 1
            // to 255.
            const uint8_t h1 = pick < 3 ? '\r' : static_cast<uint8_t>(rng_.Range(1, 255));
            const uint8_t h2 = (pick == 0 || pick == 4) ? '\r'
                               : pick == 5              ? '\n'
                                                        : static_cast<uint8_t>(rng_.Range(1, 255));
            line = MakeHashFrame(text, h1, h2, resetAt);
            frame = "#";
        } else {
            line = MakeAtFrame(text, resetAt);
            frame = "@";
        }
    }
    // Empty means either that no frame was wanted or that the text didn't fit one. Both go out
    // plainly, and the log then names no frame.
    if (line.empty()) {
        line.assign(text);
        frame = {};
    }
    LogSent(text, frame);
    if ((state_.forms.load() & kFormLineEnds) != 0) {
        // Every end a line may have, and empty lines, which the client drops.
        static const char* const kEnds[] = {"\r\n", "\r", "\r\n\r\n", "\r\r\n", "\r\n\r"};
        line += kEnds[rng_.Range(0, 4)];
    } else {
        // CR LF as a rule; now and then a lone CR, which ends a line as well.
        line += rng_.Chance(10) ? "\r" : "\r\n";
    }
    EmitBytes(std::move(line));
}

std::string FeedSession::TakeAll() {
    lineSizes_.clear();
    // Hands the marks over together with the bytes they point into. The marks of the take before
    // come back through the swap and are dropped.
    takenMarks_.swap(marks_);
    marks_.clear();
    std::string taken;
    taken.swap(out_);
    return taken;
}

std::string FeedSession::TakeLines(size_t maxBytes) {
    size_t bytes = 0;
    size_t lines = 0;
    // Takes whole lines while they fit, but the first one in any case, or a line longer than
    // maxBytes would block the queue for good. Sizes 40, 50 and 30 with a limit of 100 give two
    // lines, 90 bytes.
    while (lines < lineSizes_.size() && (lines == 0 || bytes + lineSizes_[lines] <= maxBytes)) {
        bytes += lineSizes_[lines];
        ++lines;
    }
    lineSizes_.erase(lineSizes_.begin(), lineSizes_.begin() + static_cast<ptrdiff_t>(lines));
    // Marks are offsets into out_, which the erase below shifts, so none is kept.
    marks_.clear();
    std::string taken = out_.substr(0, bytes);
    out_.erase(0, bytes);
    return taken;
}

// The pointer is good only until subscriptions_ next grows or shrinks.
FeedSession::Subscription* FeedSession::Find(size_t index) {
    for (Subscription& s : subscriptions_) {
        if (s.index == index) {
            return &s;
        }
    }
    return nullptr;
}

void FeedSession::EmitSnapshot(size_t index, bool details) {
    std::string line;
    state_.market.AppendSnapshot(line, index, details, Style());
    Emit(line);
}

void FeedSession::AppendForeignCode(std::string& line) {
    // Records after a code that no row shows change nothing, up to the next "a" record; so do
    // those after a code too long to name an instrument.
    if (rng_.Chance(50)) {
        line += "a99NONESISTEr1Np5Ad7";
    } else {
        // The real update that Tick appends next opens with its own code, which ends the stretch
        // the client has to ignore.
        line += "a11" + std::string(40, 'X') + "t2Nq3d1";
    }
}

void FeedSession::EmitTables() {
    const Market& market = state_.market;
    if ((state_.forms.load() & kFormTables) != 0) {
        // Inside a REFRESH block, each table over several lines: the name in other letter cases,
        // a leading separator, an empty item, an item without a code, a code announced twice
        // (the first name stays). The last instruments of each table come after the marker.
        Emit("REFRESH-BEGIN");
        for (const MarketTable& table : market.Tables()) {
            const size_t count = table.instruments.size();
            // A table of five sends three now and two after the marker; one of four or fewer goes
            // out whole. EmitLateTables applies the same limit, so the two must change together or
            // instruments get lost or sent twice.
            const size_t now = count > 2 * kHeldBack ? count - kHeldBack : count;
            size_t i = 0;
            for (int part = 0; i < now; ++part) {
                std::string line =
                    "SUBSET:" + (part == 0 ? table.name : CaseOf(table.name, part % 2 == 0)) + ":" +
                    (part == 1 ? "|" : "");
                const size_t end = std::min(now, i + static_cast<size_t>(rng_.Range(3, 8)));
                line += TableItems(market, table.instruments, i, end);
                i = end;
                if (part == 0) {
                    line += "||SENZACODICE";
                } else if (part == 1) {
                    // The first instrument went out with part 0, so in part 1 its code is surely a
                    // repeat.
                    const InstrumentDef& def =
                        market.Def(static_cast<size_t>(table.instruments[0]));
                    line += "|" + def.code + "=ALTRO NOME";
                }
                Emit(line);
            }
        }
        Emit("REFRESH-END");
        // Keeps a second START-MARKER from announcing the tables again.
        tablesSent_ = true;
        lateTablesDue_ = true;
        return;
    }
    for (const MarketTable& table : market.Tables()) {
        std::string line;
        for (int index : table.instruments) {
            const InstrumentDef& def = market.Def(static_cast<size_t>(index));
            const std::string item = def.code + "=" + def.name;
            // The 1 counts the separator. An item that is too long by itself still goes out, alone
            // on its line, since an empty line is never cut.
            if (!line.empty() && line.size() + item.size() + 1 > kListLineBytes) {
                Emit(line);
                line.clear();
            }
            // Every line repeats the table's name, so each can be read without the one before.
            line += line.empty() ? "SUBSET:" + table.name + ":" : "|";
            line += item;
        }
        if (!line.empty()) {
            Emit(line);
        }
    }
    tablesSent_ = true;
}

void FeedSession::EmitLateTables() {
    lateTablesDue_ = false;
    const Market& market = state_.market;
    for (const MarketTable& table : market.Tables()) {
        const size_t count = table.instruments.size();
        // Such a table went out whole inside the REFRESH block and has nothing held back.
        if (count <= 2 * kHeldBack) {
            continue;
        }
        Emit("SUBSET:" + table.name + ":" +
             TableItems(market, table.instruments, count - kHeldBack, count));
    }
    // A table of its own, with instruments that other tables hold too.
    if (market.Tables().size() > 1) {
        const MarketTable& source = market.Tables()[1];
        Emit(std::string("SUBSET:") + kLateTable + ":" +
             TableItems(market, source.instruments, 0,
                        std::min<size_t>(3, source.instruments.size())));
    }
}

// The begin and end lines are sent even when nothing was found, so the client can tell that the
// search is over.
void FeedSession::EmitSearchAnswer(const std::vector<std::string>& items) {
    Emit("ILIST-BEGIN");
    if ((state_.forms.load() & kFormSearch) != 0) {
        // Items with and without a market, a market without its closing brace or with spaces
        // around it, and items the client skips: empty ones, one without "=", and a line whose
        // count is not followed by ":".
        std::vector<std::string> shaped;
        for (size_t i = 0; i < items.size(); ++i) {
            const std::string& item = items[i];
            // Splits "name{market}" and expects the closing brace at the very end. For
            // "ABC=Nome{MTA}" the brace is at 8 of 13 characters, which leaves 3 for "MTA".
            // Without a brace the whole item is the plain part.
            const size_t brace = item.find('{');
            const std::string plain = item.substr(0, brace);
            const std::string market =
                brace == std::string::npos ? "" : item.substr(brace + 1, item.size() - brace - 2);
            switch (i % 4) {
                case 0:
                    shaped.push_back(item);
                    break;
                case 1:
                    shaped.push_back(plain);
                    break;
                case 2:
                    shaped.push_back(plain + "{" + market);
                    break;
                default:
                    shaped.push_back(plain + "{ " + market + " }");
                    break;
            }
        }
        Emit("ILIST:" + std::to_string(items.size()) + "|SENZAUGUALE=1");
        // Four items go on a line. The test for 0 gives one line even without results:
        // "ILIST::0:|SENZAUGUALE", whose second colon belongs to the first line only.
        for (size_t i = 0; i < shaped.size() || i == 0; i += 4) {
            std::string line = (i == 0 ? "ILIST::" : "ILIST:") + std::to_string(items.size()) +
                               ":" + (i == 0 ? "|" : "");
            for (size_t k = i; k < std::min(shaped.size(), i + 4); ++k) {
                line += shaped[k] + (k == i ? "||" : "|");
            }
            line += "SENZAUGUALE";
            Emit(line);
        }
        Emit("ILIST-END");
        return;
    }
    std::string line;
    // The count is that of the whole answer and is the same on every line, however the items are
    // split.
    const std::string head = "ILIST:" + std::to_string(items.size()) + ":";
    for (const std::string& item : items) {
        if (!line.empty() && line.size() + item.size() + 1 > kListLineBytes) {
            Emit(line);
            line.clear();
        }
        line += line.empty() ? head : "|";
        line += item;
    }
    if (!line.empty()) {
        Emit(line);
    }
    Emit("ILIST-END");
}

void FeedSession::EmitCycle() {
    // The counter lies in the state that sessions share, so the prefix tells apart the cycles of
    // different connections.
    const std::string prefix = "CY" + std::to_string(++state_.cycles);
    for (CycleItem& item : MalformedCycle(prefix, transport_ == "tcp")) {
        state_.log.Write(connection_, transport_, "cycle", item.label,
                         {{"verdict", item.answered ? "answer" : "silent"}, {"item", item.name}});
        // Queued as raw bytes, because Emit could compress them or add a line end and so change
        // what is being tried. The log record comes first, as the bytes are moved away here.
        EmitBytes(std::move(item.bytes));
    }
}

void FeedSession::Handle(std::string_view text) {
    state_.log.Write(connection_, transport_, "data", text);
    const ClientCommand command = ParseClientCommand(text);
    switch (command.kind) {
        case CommandKind::kInfo:
            Emit("INFO: Mercato simulato di Verlano (" + user_ + ")");
            break;
        case CommandKind::kTime:
            Emit("TIME:" + UtcStamp());
            break;
        case CommandKind::kExchangeList: {
            std::string line = "EXLIST:";
            bool first = true;
            for (const Exchange& exchange : state_.market.Exchanges()) {
                line += first ? "" : "|";
                line += exchange.id + "=" + exchange.name;
                first = false;
            }
            Emit(line);
            break;
        }
        case CommandKind::kEcho:
            // The tables are announced before the echo that ends the handshake.
            if (command.argument == "START-MARKER" && !tablesSent_) {
                EmitTables();
            }
            Emit(command.argument.substr(0, 253));
            if (command.argument == "START-MARKER" && !markerEchoed_) {
                markerEchoed_ = true;
                markerAt_ = Clock::now();
            }
            if (command.argument == "START-MARKER") {
                std::string message;
                {
                    std::lock_guard<std::mutex> lock(state_.mutex);
                    message = state_.sessionMessage;
                }
                if (!message.empty()) {
                    Emit("SHOWMSG:" + message);
                }
                if (lateTablesDue_) {
                    EmitLateTables();
                }
            }
            break;
        case CommandKind::kSubscribe: {
            if (command.dropAll) {
                subscriptions_.clear();
            }
            for (const std::string& code : command.removed) {
                const int index = state_.market.IndexOf(code);
                subscriptions_.erase(std::remove_if(subscriptions_.begin(), subscriptions_.end(),
                                                    [&](const Subscription& s) {
                                                        return static_cast<int>(s.index) == index;
                                                    }),
                                     subscriptions_.end());
            }
            for (const SubscriptionChange& change : command.added) {
                const int index = state_.market.IndexOf(change.code);
                if (index < 0) {
                    continue;  // a code the market does not know gets nothing
                }
                Subscription* existing = Find(static_cast<size_t>(index));
                if (existing != nullptr) {
                    existing->details = change.details;
                } else if (subscriptions_.size() < kMaxSubscriptions) {
                    subscriptions_.push_back({static_cast<size_t>(index), change.details});
                } else {
                    continue;
                }
                EmitSnapshot(static_cast<size_t>(index), change.details);
            }
            break;
        }
        case CommandKind::kUnsubscribe:
            if (command.dropAll) {
                subscriptions_.clear();
            }
            for (const std::string& code : command.removed) {
                const int index = state_.market.IndexOf(code);
                subscriptions_.erase(std::remove_if(subscriptions_.begin(), subscriptions_.end(),
                                                    [&](const Subscription& s) {
                                                        return static_cast<int>(s.index) == index;
                                                    }),
                                     subscriptions_.end());
            }
            break;
        case CommandKind::kProbe:
            Emit("!", false);
            break;
        case CommandKind::kSearch: {
            const std::vector<std::string> items =
                state_.market.Search(command.searchCategory, command.searchExchange,
                                     command.searchName, command.searchCode, 100);
            EmitSearchAnswer(items);
            break;
        }
        case CommandKind::kLogout:
            subscriptions_.clear();
            loggedOut_ = true;
            break;
        default:
            // USERFLAGS, LANG, ASL, LATEST-VERSION, probe answers and unknown commands need no
            // answer; they are in the log.
            break;
    }
}

void FeedSession::ApplyInjection(const Injection& injection) {
    if (injection.kind == "malformed") {
        EmitMalformed(injection.text);
    } else if (injection.kind == "message") {
        Emit("SHOWMSG:" + injection.text);
    } else if (injection.kind == "probe") {
        Emit("?", false);
    } else if (injection.kind == "echo") {
        Emit("ECHO " + injection.text);
    } else if (injection.kind == "refresh") {
        Emit("REFRESH-BEGIN");
        for (const Subscription& s : subscriptions_) {
            EmitSnapshot(s.index, s.details);
        }
        Emit("REFRESH-END");
    } else if (injection.kind == "info") {
        Emit("INFO: " + injection.text);
    } else if (injection.kind == "flood") {
        StartListFlood(injection.text);
    } else if (injection.kind == "line") {
        // Exactly as given, never compressed, so its reader can recognise it.
        LogSent(injection.text);
        EmitBytes(injection.text + "\r\n");
        marks_.push_back({injection.sequence, out_.size()});
    }
}

bool FeedSession::TakeInjection(Injection* next) {
    std::lock_guard<std::mutex> lock(state_.mutex);
    for (const Injection& injection : state_.injections) {
        if (injection.sequence > seenInjection_) {
            *next = injection;
            seenInjection_ = injection.sequence;
            return true;
        }
    }
    return false;
}

void FeedSession::StartListFlood(std::string_view text) {
    unsigned kind = 0;
    unsigned long long count = 0;
    unsigned long long stop = 0;
    if (std::sscanf(std::string(text).c_str(), "%u %llu %llu", &kind, &count, &stop) != 3 ||
        kind >= static_cast<unsigned>(kListFloodKinds)) {
        return;
    }
    if (flood_) {
        EndListFlood();
    }
    // Stopped before this session came to it.
    if (state_.listFloodStops[kind].load() != stop) {
        return;
    }
    floodKind_ = static_cast<ListFloodKind>(kind);
    floodStop_ = stop;
    flood_.emplace(floodKind_, count, floodNumbers_[kind]);
}

bool FeedSession::ContinueListFlood() {
    const auto kind = static_cast<size_t>(floodKind_);
    if (state_.listFloodStops[kind].load() != floodStop_) {
        EndListFlood();
        return true;
    }
    std::string line;
    while (out_.size() < kBacklogLimit) {
        if (!flood_->NextLine(&line)) {
            EndListFlood();
            return true;
        }
        Emit(line);
    }
    return false;
}

void FeedSession::EndListFlood() {
    floodNumbers_[static_cast<size_t>(floodKind_)] = flood_->NextNumber();
    flood_.reset();
}

// "all" runs the groups below in turn, except "cycle" and "huge", which must be asked for by name.
// An unknown kind sends nothing.
void FeedSession::EmitMalformed(std::string_view kind) {
    if (kind == "cycle") {
        EmitCycle();
        return;
    }
    const bool all = kind == "all";
    if (all || kind == "unknown") {
        Emit("XQZ:riga di tipo sconosciuto", false);
        Emit("zz12C", false);
        Emit("REFRESH", false);
        Emit("START", false);
        Emit("SUBSET:", false);
        Emit("ILIST:senza-campi", false);
    }
    if (all || kind == "truncated") {
        std::string quote;
        state_.market.AppendSnapshot(quote, 0, false);
        std::string frame = MakeHashFrame(quote, 'X', 'Y');
        // Cutting the frame in half loses the end code at the stream's end. At least "#", the two
        // header bytes and one byte of payload remain.
        frame.resize(std::max<size_t>(4, frame.size() / 2));
        if (frame.back() == '\\') {
            frame.pop_back();
        }
        EmitBytes(frame + "\r\n");
        std::string at = MakeAtFrame(quote);
        at.resize(std::max<size_t>(2, at.size() / 2));
        if (at.back() == '\\') {
            at.pop_back();
        }
        EmitBytes(at + "\r\n");
    }
    if (all || kind == "invalid") {
        std::string quote;
        state_.market.AppendSnapshot(quote, 0, false);
        std::string frame = MakeHashFrame(quote, '\r', '\r');
        frame.insert(3, "\\x");  // an escape the client does not know
        EmitBytes(frame + "\r\n");
        // The first two CRs are the header and don't end the line; the third one does.
        EmitBytes(std::string("#\r\r\r\n"));  // header without payload (3 bytes)
        std::string tooLong = "#AB";
        // "#AB" and 19998 more bytes make 20001, one more than the client decodes.
        tooLong.append(kMaxHashFrameLine - 2, 'A');  // 20001 bytes
        EmitBytes(tooLong + "\r\n");
    }
    if (all || kind == "overlong") {
        Emit("a" + std::string(60, 'X') + "r12C", false);
        Emit("INFO: " + std::string(300, 'I'), false);
        Emit("ECHO " + std::string(400, 'E'), false);
        // These lines need a code the client has subscribed to, so that the value's length is the
        // only thing out of order.
        if (!subscriptions_.empty()) {
            const std::string code = state_.market.Def(subscriptions_[0].index).code;
            Emit("a" + code + "r" + std::string(300, '1'), false);
            Emit("a" + code + "m" + std::string(300, '1') + "R" + std::string(300, '2'), false);
            Emit("a" + code + "wN" + std::string(300, 'W'), false);
        }
    }
    if (all || kind == "unsubscribed") {
        int sent = 0;
        // Finds up to three instruments this client hasn't asked for and moves each one before
        // writing its update. With everything subscribed only the unknown code below is sent.
        for (size_t i = 0; i < state_.market.Count() && sent < 3; ++i) {
            if (Find(i) == nullptr) {
                state_.market.Step(i);
                std::string line;
                state_.market.AppendUpdate(line, i, true);
                Emit(line, false);
                ++sent;
            }
        }
        Emit("a99NONESISTEr1N", false);
    }
    // Left out of "all", which Tick repeats at intervals.
    if (kind == "huge") {
        // Longer than the client's whole receive buffer.
        EmitBytes("a" + std::string(61000, '9') + "\r\n");
    }
}

void FeedSession::EmitExtra() {
    switch (rng_.Range(0, 3)) {
        case 0:
            Emit("?", false);
            break;
        case 1:
            Emit("ECHO SIM-" + std::to_string(++echoCounter_));
            break;
        case 2:
            ApplyInjection({0, "refresh", {}});
            break;
        default:
            Emit("INFO: Mercato simulato di Verlano (" + user_ + ")");
            break;
    }
}

bool FeedSession::DueToDrop(Clock::time_point now) const {
    const int after = state_.dropAfterMarkerMs.load();
    return after > 0 && markerEchoed_ && now - markerAt_ >= std::chrono::milliseconds(after);
}

void FeedSession::Tick(Clock::time_point now) {
    const double elapsed = std::chrono::duration<double>(now - lastTick_).count();
    lastTick_ = now;
    if (state_.silent.load()) {
        return;
    }
    // A flood with an end sends all its lines before what was injected after it; one without end
    // lets the injections through between its lines.
    for (;;) {
        if (flood_ && !flood_->Endless() && !ContinueListFlood()) {
            break;
        }
        Injection next;
        if (!TakeInjection(&next)) {
            break;
        }
        ApplyInjection(next);
    }
    if (flood_ && flood_->Endless()) {
        ContinueListFlood();
    }
    const int rate = state_.rate.load();
    if (!subscriptions_.empty() && rate > 0 && out_.size() < kBacklogLimit) {
        quoteCredit_ += rate * std::min(elapsed, 1.0);
        const double cap = std::max(1.0, rate / 10.0);
        quoteCredit_ = std::min(quoteCredit_, cap);
        std::string line;
        uint64_t produced = 0;
        const QuoteStyle style = Style();
        const bool multi = (state_.forms.load() & kFormMulti) != 0;
        while (quoteCredit_ >= 1.0 && out_.size() < kBacklogLimit) {
            quoteCredit_ -= 1.0;
            line.clear();
            // With several instruments in one line each "a" record names the next one.
            const int parts = multi ? static_cast<int>(rng_.Range(2, 4)) : 1;
            for (int part = 0; part < parts; ++part) {
                if (multi && rng_.Chance(30)) {
                    AppendForeignCode(line);
                }
                const Subscription& s =
                    subscriptions_[static_cast<size_t>(rng_.Range(0, subscriptions_.size() - 1))];
                state_.market.Step(s.index);
                state_.market.AppendUpdate(line, s.index, s.details, style);
            }
            Emit(line);
            ++produced;
        }
        state_.quoteLines += produced;
    } else {
        quoteCredit_ = 0;
    }
    const int malformed = state_.malformedSeconds.load();
    if (malformed > 0 && now >= nextMalformed_) {
        EmitMalformed("all");
        nextMalformed_ = now + std::chrono::seconds(malformed);
    }
    const int extras = state_.extrasSeconds.load();
    if (extras > 0 && now >= nextExtra_) {
        EmitExtra();
        nextExtra_ = now + std::chrono::milliseconds(rng_.Range(extras * 500, extras * 1500));
    }
}

}  // namespace sim
