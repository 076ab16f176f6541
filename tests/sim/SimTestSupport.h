// Test-side peer of the simulator: an independent reading of the feed (line framing, frame
// unescaping, LZW decoding, compact numbers, books) and small loopback clients with bounded waits.
// Written from the protocol's description, not from the simulator's encoders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simtest {

// Result of decoding one compressed line, with the control codes met on the way.
struct Decoded {
    bool ok = false;
    std::string text;
    int widenCodes = 0;
    int resetCodes = 0;
};

// Unescapes a payload (backslash 1 -> CR, double backslash -> backslash); nullopt when invalid.
std::optional<std::string> Unescape(std::string_view payload);
// Decodes an unescaped code stream up to its end code.
Decoded LzwDecode(std::string_view stream);
// Decodes a "#" or "@" line (without line end); "@" over its whole payload unless dropLast.
Decoded DecodeFrameLine(std::string_view line, bool dropLast = false);

double FeedNumber(std::string_view text);
std::string ExpandPairs(std::string_view text);
// The numbers of a "j" or "k" record: 30 or 20 values, absolute prices per level.
struct Level {
    double bid, bidQty, bidOrders, ask, askQty, askOrders;
};
std::vector<Level> DecodeBook(std::string_view record);

// Record values of a quote line by letter ("b" records are 4 bytes); first occurrence only.
std::optional<std::string> RecordValue(std::string_view quoteLine, char letter);

// Feed framing: cuts complete lines out of buf (CR, one optional LF; "#" lines never end within
// their first three bytes); compressed lines are decoded (when decoding fails the raw line is kept
// and marked).
struct FeedLine {
    std::string text;
    bool compressed = false;
    bool undecodable = false;
    size_t rawSize = 0;
};
std::vector<FeedLine> FrameLines(std::string& buffer);

class Client {
public:
    explicit Client(uint16_t port);
    ~Client();
    bool Connected() const { return fd_ >= 0; }
    bool Send(std::string_view text);
    // Receives for at most timeoutMs; appends to the buffer; false when the peer has closed.
    bool Receive(int timeoutMs);
    // Receives until a line satisfies the predicate or the time is out; all lines seen go to seen.
    template <typename Pred>
    bool ReadUntil(Pred pred, int timeoutMs, std::vector<FeedLine>* seen = nullptr);
    // True when the peer closes within the time.
    bool WaitClosed(int timeoutMs);
    std::string& Buffer() { return buffer_; }

private:
    int fd_ = -1;
    std::string buffer_;
    bool closed_ = false;
};

// One HTTP exchange: sends the request, reads until the server closes (at most timeoutMs).
// Returns the whole response, empty when nothing came.
std::string HttpExchange(uint16_t port, std::string_view request, int timeoutMs);

// A query text escaped the way the client's tunnel escapes commands: letters and digits as they
// are, every other byte as %XX.
std::string EscapeQuery(std::string_view text);
// A tunnel request as the client sends it: absolute URL, Host, session id ("$..." as given).
std::string TunnelRequest(uint16_t port, std::string_view query, std::string_view sessionId);

// The value of a header in a response, or empty.
std::string HeaderValue(std::string_view response, std::string_view name);
std::string Body(std::string_view response);

int64_t NowMs();

template <typename Pred>
bool Client::ReadUntil(Pred pred, int timeoutMs, std::vector<FeedLine>* seen) {
    const int64_t deadline = NowMs() + timeoutMs;
    for (;;) {
        for (FeedLine& line : FrameLines(buffer_)) {
            const bool hit = pred(line);
            if (seen != nullptr) {
                seen->push_back(std::move(line));
            }
            if (hit) {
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
