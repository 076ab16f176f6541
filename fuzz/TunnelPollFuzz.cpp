// Fuzzes what one poll of the tunnel's loop makes of a whole response in the receive buffer
// (PollResponse, as HttpTunnel::Poll drives it): the bytes arrive in pieces behind an incomplete
// line the last poll left, the buffer fills and the framing makes room, and the poll ends. Input:
// a byte choosing the buffer's capacity (0: room for everything), one for the length of the line
// left over, one for the size of the pieces, then the leftover's bytes and the response's.
// Compared with a plain model: with room for everything, the framing is given exactly the body
// after the head (the first "\r\n\r\n", else "\n\n", as the arrivals show it) of what was
// received up to the end the head announced, or the leftover and the whole response when no head
// ended; with a small buffer it gets some of those lines, in order (without the leftover once the
// buffer filled), and never one of the head's. The buffer stays in bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "feed/FrameFeedLines.h"
#include "net/HttpTunnel.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

struct Lines {
    std::vector<std::string> lines;
    void operator()(char* line, int length) {
        lines.emplace_back(line, static_cast<std::size_t>(length));
    }
};

// The lines the framing gives for bytes that all arrive at once into a buffer with room for them.
std::vector<std::string> FramedAtOnce(std::string_view bytes) {
    ReceiveBuffer buffer(static_cast<int>(bytes.size()) + 1);
    std::memcpy(buffer.data, bytes.data(), bytes.size());
    buffer.fill = static_cast<int>(bytes.size());
    Lines framed;
    FrameFeedLines(&buffer, MakeFeedLineSink(framed));
    return framed.lines;
}

bool IsSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    std::size_t at = 0;
    for (const std::string& line : whole) {
        if (at < part.size() && part[at] == line) {
            ++at;
        }
    }
    return at == part.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3 || size > 20000) {
        return 0;
    }
    const bool roomy = data[0] == 0;
    const int capacity = roomy ? static_cast<int>(size) + 1 : 8 + data[0];
    const std::size_t step = 1 + data[2] % 64;
    std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);
    // What the framing left of the last poll holds no line end.
    std::string leftover(rest.substr(0, std::min<std::size_t>(data[1] % 32, rest.size())));
    for (char& c : leftover) {
        c = c == '\r' ? 'x' : c;
    }
    leftover = leftover.substr(0, static_cast<std::size_t>(capacity - 1));
    const std::string_view response = rest.substr(std::min<std::size_t>(data[1] % 32, rest.size()));

    ReceiveBuffer buffer(capacity);
    std::memcpy(buffer.data, leftover.data(), leftover.size());
    buffer.fill = static_cast<int>(leftover.size());
    PollResponse poll(buffer);
    Lines framed;
    std::size_t received = 0;
    std::vector<std::size_t> arrivals;  // where each arrival ended in the response
    bool dropped = false;
    while (received < response.size()) {
        Check(buffer.fill >= 0 && buffer.fill <= buffer.capacity);
        if (buffer.fill >= buffer.capacity) {
            const PollResponse::Room room = poll.MakeRoom();
            if (room == PollResponse::Room::kDropped) {
                dropped = true;
                break;
            }
            if (room == PollResponse::Room::kFrame) {
                FrameFeedLines(&buffer, MakeFeedLineSink(framed));
                if (buffer.fill >= buffer.capacity) {
                    break;
                }
            }
            continue;
        }
        const std::size_t n = std::min({step, response.size() - received,
                                        static_cast<std::size_t>(buffer.capacity - buffer.fill)});
        std::memcpy(buffer.data + buffer.fill, response.data() + received, n);
        buffer.fill += static_cast<int>(n);
        received += n;
        arrivals.push_back(received);
        if (poll.Arrived(static_cast<int>(n))) {
            break;
        }
    }
    if (poll.Finish()) {
        FrameFeedLines(&buffer, MakeFeedLineSink(framed));
    }
    Check(buffer.fill >= 0 && buffer.fill < buffer.capacity);

    const std::string whole = leftover + std::string(response);
    if (roomy) {
        // Received up to the first arrival at which the response was whole; the head ends where
        // it was first seen as the bytes arrived.
        ResponseProgress progress;
        std::size_t end = response.size();
        for (const std::size_t at : arrivals) {
            if (progress.Update(response.data(), static_cast<int>(at))) {
                end = at;
                break;
            }
        }
        Check(received == end && !dropped);
        const std::string_view got = response.substr(0, end);
        const int offset = progress.BodyOffset();
        const std::vector<std::string> expected =
            offset >= 0 ? FramedAtOnce(got.substr(static_cast<std::size_t>(offset)))
                        : FramedAtOnce(leftover + std::string(got));
        Check(framed.lines == expected);
        return 0;
    }
    // A small buffer gives some of the body's lines, in order; where the head ends depends on
    // how its bytes arrived, so both ends of a head count.
    const std::size_t crlf = response.find("\r\n\r\n");
    const std::size_t lf = response.find("\n\n");
    if (crlf == std::string_view::npos && lf == std::string_view::npos) {
        // Without a head end: as it came, or without the old line once the buffer filled.
        Check(IsSubsequence(framed.lines, FramedAtOnce(whole)) ||
              IsSubsequence(framed.lines, FramedAtOnce(response)));
        return 0;
    }
    const bool afterCrLf = crlf != std::string_view::npos &&
                           IsSubsequence(framed.lines, FramedAtOnce(response.substr(crlf + 4)));
    const bool afterLf = lf != std::string_view::npos &&
                         IsSubsequence(framed.lines, FramedAtOnce(response.substr(lf + 2)));
    Check(afterCrLf || afterLf);
    return 0;
}
