// The malformed-input cycle; see MalformedCycle.h. Each item states what a client that reads the
// wire right does with it: the framing (CR ends a line, one LF after it belongs to it, a "#" line
// never ends within its first three bytes), the dispatcher (case-sensitive tokens, a zero byte
// ends the text, unpacked text is never a frame again, "#" lines outside 4..20000 bytes are
// ignored) and the frame decoder (escapes, a 32767-byte text at most, any code not yet assigned
// below the dictionary's size is the previous string and its first byte).
#include "sim/MalformedCycle.h"

#include <algorithm>

#include "sim/FeedFrame.h"
#include "sim/LzwEncoder.h"
#include "sim/Rng.h"

namespace sim {
namespace {

constexpr size_t kClientBuffer = 60000;  // the client's receive buffer

std::string Random(uint64_t seed, size_t size) {
    Rng rng(seed);
    std::string text(size, '\0');
    for (char& c : text) {
        c = static_cast<char>(rng.Range(0, 255));
    }
    return text;
}

// An echo whose text ends at a zero byte, followed by filler that makes the frame large.
std::string EchoWithFiller(const std::string& label, const std::string& filler) {
    std::string text = "ECHO " + label;
    text += '\0';
    return text + filler;
}

// A "#" line of exactly size bytes whose stream is as long as fits: random filler after the
// echo's zero byte, then padding after the end code.
std::string HashFrameOfSize(const std::string& label, size_t size) {
    // Random bytes take about 1.3 stream bytes each: start where the stream is too long.
    for (size_t filler = size * 4 / 5; filler > 0; filler -= std::min<size_t>(filler, 64)) {
        std::string line =
            MakeHashFrameOfSize(EchoWithFiller(label, Random(11, filler)), size, 'X', 'Y');
        if (!line.empty()) {
            return line;
        }
    }
    return {};
}

// The codes of text as literals, 9 bits each: a stream whose every code after the first assigns
// an entry.
std::vector<LzwCode> Literals(std::string_view text) {
    std::vector<LzwCode> codes;
    for (char c : text) {
        codes.push_back({static_cast<uint8_t>(c), 9});
    }
    return codes;
}

// Widening codes from width 9 to width.
void WidenTo(std::vector<LzwCode>& codes, int width) {
    for (int w = 9; w < width; ++w) {
        codes.push_back({kLzwWidenCode, w});
    }
}

std::string HashLineOfCodes(const std::vector<LzwCode>& codes) {
    return "#XY" + EscapeFramePayload(PackLzwCodes(codes));
}

}  // namespace

std::vector<CycleItem> MalformedCycle(std::string_view prefix, bool withHugeLine) {
    std::vector<CycleItem> items;
    int number = 0;
    auto next = [&] {
        ++number;
        return std::string(prefix) + (number < 10 ? "-0" : "-") + std::to_string(number);
    };
    auto add = [&](std::string name, std::string label, bool answered, std::string bytes) {
        items.push_back({std::move(name), std::move(label), answered, std::move(bytes)});
    };
    std::string l;

    // Line ends.
    l = next();
    add("CR LF", l, true, "ECHO " + l + "\r\n");
    l = next();
    add("CR alone", l, true, "ECHO " + l + "\r");
    l = next();
    add("empty lines before the line", l, true, "\r\n\r\n\r\rECHO " + l + "\r\n");
    l = next();
    add("a second LF, which starts the next line", l, false,
        "REFRESH-BEGIN\r\n\nECHO " + l + "\r\n");
    l = next();
    add("a zero byte inside the line, which ends its text", l, true,
        "ECHO " + l + std::string(1, '\0') + "REST\r\n");
    l = next();
    add("a zero byte first", l, false, std::string(1, '\0') + "ECHO " + l + "\r\n");

    // Tokens are compared exactly.
    l = next();
    add("a token in lower case", l, false, "echo " + l + "\r\n");
    l = next();
    add("a token without its space", l, false, "ECHO" + l + "\r\n");
    l = next();
    add("a space before the token", l, false, " ECHO " + l + "\r\n");
    l = next();
    add("an echo inside a quote line", l, false, "aECHO " + l + "\r\n");

    // Frames that decode.
    l = next();
    add("\"#\" frame with CR in both header bytes", l, true,
        MakeHashFrame("ECHO " + l, '\r', '\r') + "\r\n");
    l = next();
    add("\"#\" frame with CR LF as header bytes", l, true,
        MakeHashFrame("ECHO " + l, '\r', '\n') + "\r\n");
    l = next();
    add("\"@\" frame, two bytes after its stream", l, true, MakeAtFrame("ECHO " + l) + "\r\n");
    l = next();
    add("\"#\" line of 3 bytes, then the echo", l, true, "#\r\r\rECHO " + l + "\r\n");
    l = next();
    add("\"#\" line whose header takes the line end, so the echo is its payload", l, false,
        "#\r\nECHO " + l + "\r\n");
    l = next();
    add("\"#\" frame of 20000 bytes", l, true, HashFrameOfSize(l, kMaxHashFrameLine) + "\r\n");
    l = next();
    add("\"#\" frame of 20001 bytes", l, false, HashFrameOfSize(l, kMaxHashFrameLine + 1) + "\r\n");
    l = next();
    add("\"@\" frame longer than 20000 bytes", l, true,
        MakeAtFrame(EchoWithFiller(l, Random(12, 18000))) + "\r\n");
    l = next();
    add("frame whose text is 32767 bytes", l, true,
        MakeHashFrame(EchoWithFiller(l, std::string(kMaxFrameText - 6 - l.size(), 'A')), 'X', 'Y') +
            "\r\n");
    l = next();
    add("frame whose text is 32768 bytes", l, false,
        "#XY" +
            EscapeFramePayload(
                LzwEncode(EchoWithFiller(l, std::string(kMaxFrameText + 1 - 6 - l.size(), 'A')))) +
            "\r\n");

    // Frames that must be dropped, or whose text is not read again.
    l = next();
    add("\"#\" frame whose text is an \"@\" frame", l, false,
        MakeHashFrame(MakeAtFrame("ECHO " + l), 'X', 'Y') + "\r\n");
    l = next();
    add("\"@\" frame whose text is a \"#\" frame", l, false,
        MakeAtFrame(MakeHashFrame("ECHO " + l, 'X', 'Y')) + "\r\n");
    l = next();
    {
        std::string line = MakeHashFrame("ECHO " + l, 'X', 'Y');
        line.insert(3, "\\x");
        add("an escape the wire does not know", l, false, line + "\r\n");
    }
    l = next();
    add("a backslash at the end of the payload", l, false,
        MakeHashFrame("ECHO " + l, 'X', 'Y') + "\\\r\n");
    l = next();
    add("a stream without its end code", l, false, HashLineOfCodes(Literals("ECHO " + l)) + "\r\n");
    l = next();
    {
        // A code above the next free one: the previous string and its first byte, "ZZ" here.
        std::vector<LzwCode> codes = Literals("ECHO " + l + "Z");
        WidenTo(codes, 12);
        codes.push_back({3000, 12});
        codes.push_back({kLzwEndCode, 12});
        add("a code above the next free one", l + "ZZZ", true, HashLineOfCodes(codes) + "\r\n");
    }
    l = next();
    {
        // No dictionary entry can have this code.
        std::vector<LzwCode> codes = Literals("ECHO " + l);
        WidenTo(codes, 16);
        codes.push_back({40000, 16});
        codes.push_back({kLzwEndCode, 16});
        add("a code beyond the dictionary", l, false, HashLineOfCodes(codes) + "\r\n");
    }
    if (withHugeLine) {
        l = next();
        add("a line longer than the receive buffer, then the echo", l, true,
            "a" + std::string(kClientBuffer + 1000, '9') + "\r\nECHO " + l + "\r\n");
    }

    l = std::string(prefix) + "-END";
    add("the end of the cycle", l, true, "ECHO " + l + "\r\n");
    return items;
}

}  // namespace sim
