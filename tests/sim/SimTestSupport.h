// Test-side peer of the simulator: an independent reading of the feed (line framing, frame
// unescaping, LZW decoding, compact numbers, books) and small loopback clients with bounded waits.
// Written from the protocol's description, not from the simulator's encoders.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace simtest {

// Result of decoding one compressed line, with the control codes met on the way.
struct Decoded {
    bool ok = false;
    std::string text;
    int widenCodes = 0;
    int resetCodes = 0;
};

// Longest text a frame may unpack to, and codes from which no dictionary entry exists.
inline constexpr size_t kMaxFrameText = 32767;
inline constexpr int kDictionarySize = 35072;

// Unescapes a payload (backslash 1 -> CR, double backslash -> backslash); nullopt when invalid.
std::optional<std::string> Unescape(std::string_view payload);
// Decodes an unescaped code stream up to its end code. A code not assigned yet (at or above the
// next free one) stands for the previous string and its first byte; a code the dictionary can't
// hold, or a text longer than maxText, fails.
Decoded LzwDecode(std::string_view stream, size_t maxText = std::numeric_limits<size_t>::max());
// Decodes a "#" or "@" line (without line end) to a text of at most kMaxFrameText bytes; "@" over
// its whole payload, or without its last dropLast bytes (a reader may leave one or two out).
Decoded DecodeFrameLine(std::string_view line, int dropLast = 0);

// The replies a client sends to the "ECHO " lines among feed bytes, in order, as the wire defines
// it: lines end at CR with one optional LF ("#" lines never within their first three bytes), a
// line that does not fit the 60000-byte receive buffer is dropped, a zero byte ends a line's text
// (one first drops it), frames ("#" of 4 to 20000 bytes, "@" of any length) are unpacked once and
// their text never again, and the reply is the text after "ECHO " (at most 253 bytes).
std::vector<std::string> EchoReplies(std::string_view bytes);

double FeedNumber(std::string_view text);
std::string ExpandPairs(std::string_view text);
// The numbers of a "j" or "k" record: 30 or 20 values, absolute prices per level.
struct Level {
    double bid, bidQty, bidOrders, ask, askQty, askOrders;
};
std::vector<Level> DecodeBook(std::string_view record);

// The records of a quote line, in order: each a lower-case letter and its value up to the next
// lower-case letter, except a "b" record, which is the letter and the three bytes after it (and a
// space after those), or what is left of the line.
std::vector<std::pair<char, std::string>> QuoteRecords(std::string_view quoteLine);

// Record values of a quote line by letter; first occurrence only.
std::optional<std::string> RecordValue(std::string_view quoteLine, char letter);

// The text of a phase character, empty for characters without one.
std::string PhaseText(char phase);

// What a client holds for one instrument after the quote lines it was given.
struct ModelInstrument {
    double lastPrice = 0, percentChange = 0, lastQuantity = 0, totalVolume = 0, tradeCount = 0,
           turnover = 0, bestBid = 0, bestBidQuantity = 0, bestAsk = 0, bestAskQuantity = 0,
           changeBase = 0, netChange = 0, lowPrice = 0, highPrice = 0, openPrice = 0,
           nextOpening = 0, openPositions = 0, closingPrice = 0, controlPrice = 0,
           referencePrice = 0, officialPrice = 0;
    char trend = 0;         // of the last price; 0 before one came
    std::string tradeTime;  // the three bytes of the last time
    std::string phaseText;  // of the last phase record
    std::string priceDate;  // DD/MM/YY
    std::string webCode;
    std::set<std::string> changed;  // record letters (extended ones as "w" and sub-code) applied
};

// A client's reading of quote lines for the instruments of its rows: "a" records name the row
// (exact code, at most 39 characters) that the records after it change, until the next "a"; a
// code no row shows changes nothing. Book records write the one order book; with a details
// instrument set, best bid and ask records write its level 1 too.
class QuoteModel {
public:
    QuoteModel(std::vector<std::string> rowCodes, std::string detailsCode = {});
    void Apply(std::string_view quoteLine);
    // The instrument of a row's code, or nullptr for a code no row shows.
    const ModelInstrument* Find(const std::string& code) const;
    const std::vector<Level>& Book() const { return book_; }
    bool BookWritten() const { return bookWritten_; }

private:
    void ApplyRecord(char letter, const std::string& value, ModelInstrument& instrument);
    std::map<std::string, ModelInstrument> rows_;
    std::string detailsCode_;
    std::vector<Level> book_;
    bool bookWritten_ = false;
};

// Feed framing: cuts complete lines out of buf (CR, one optional LF; "#" lines never end within
// their first three bytes); compressed lines are decoded (when decoding fails the raw line is kept
// and marked).
struct FeedLine {
    std::string text;
    bool compressed = false;
    bool undecodable = false;
    size_t rawSize = 0;
};
// Empty lines are dropped; emptyLines, when given, counts them.
std::vector<FeedLine> FrameLines(std::string& buffer, size_t* emptyLines = nullptr);

class Client {
public:
    explicit Client(uint16_t port);
    ~Client();
    bool Connected() const { return fd_ >= 0; }
    bool Send(std::string_view text);
    // Receives for at most timeoutMs; appends to the buffer; false when the peer has closed.
    bool Receive(int timeoutMs);
    // Receives until a line satisfies the predicate or the time is out; all lines seen go to seen.
    // Lines framed after the one that satisfied it are kept for the next call.
    template <typename Pred>
    bool ReadUntil(Pred pred, int timeoutMs, std::vector<FeedLine>* seen = nullptr);
    // The lines kept by ReadUntil and those complete in the buffer now.
    std::vector<FeedLine> Lines(size_t* emptyLines = nullptr);
    // True when the peer closes within the time.
    bool WaitClosed(int timeoutMs);
    std::string& Buffer() { return buffer_; }

private:
    int fd_ = -1;
    std::string buffer_;
    std::vector<FeedLine> kept_;
    bool closed_ = false;
};

// One HTTP exchange: sends the request, reads until the server closes (at most timeoutMs).
// Returns the whole response, empty when nothing came.
std::string HttpExchange(uint16_t port, std::string_view request, int timeoutMs);

// A login at the access server ("B" and the credentials): the reply up to its first line end, or
// what came within 3 s; empty when the connection failed.
std::string AccessReply(uint16_t accessPort, std::string_view credentials);
// The ticket of a welcome reply (after "] ", up to CR); empty when the reply has none.
std::string TicketOf(std::string_view reply);
// The ticket of a login at the access server; empty when there is none.
std::string Ticket(uint16_t accessPort, std::string_view credentials);

// A query text escaped the way the client's tunnel escapes commands: letters and digits as they
// are, every other byte as %XX.
std::string EscapeQuery(std::string_view text);
// A tunnel request as the client sends it: absolute URL, Host, session id ("$..." as given).
std::string TunnelRequest(uint16_t port, std::string_view query, std::string_view sessionId);

// The value of a header in a response, or empty.
std::string HeaderValue(std::string_view response, std::string_view name);
std::string Body(std::string_view response);

int64_t NowMs();

// One record of the simulator's JSON-lines log: its connection, transport, server, text and any
// further string fields ("verdict", "item", "frame", ...), escapes undone.
struct LogRecord {
    uint64_t connection = 0;
    std::string transport;
    std::string server;
    std::string text;
    std::map<std::string, std::string> fields;
};
// The complete records of a log file, in order; none when it can't be read.
std::vector<LogRecord> ReadLog(const std::string& path);

template <typename Pred>
bool Client::ReadUntil(Pred pred, int timeoutMs, std::vector<FeedLine>* seen) {
    const int64_t deadline = NowMs() + timeoutMs;
    for (;;) {
        std::vector<FeedLine> lines = Lines();
        for (size_t i = 0; i < lines.size(); ++i) {
            const bool hit = pred(lines[i]);
            if (seen != nullptr) {
                seen->push_back(std::move(lines[i]));
            }
            if (hit) {
                kept_.assign(std::make_move_iterator(lines.begin() + static_cast<ptrdiff_t>(i) + 1),
                             std::make_move_iterator(lines.end()));
                return true;
            }
        }
        const int64_t left = deadline - NowMs();
        if (left <= 0 || !Receive(static_cast<int>(left > 100 ? 100 : left))) {
            if (left <= 0 || closed_) {
                return false;
            }
        }
    }
}

}  // namespace simtest
