// Frame escaping and framing; see FeedFrame.h.
#include "sim/FeedFrame.h"

#include "sim/LzwEncoder.h"

namespace sim {

std::string EscapeFramePayload(const std::vector<uint8_t>& stream) {
    std::string out;
    out.reserve(stream.size() + stream.size() / 16 + 4);
    for (uint8_t byte : stream) {
        // The backslash has to be escaped as well: a stream byte "\" followed by "1" would
        // otherwise read back as CR.
        if (byte == '\r') {
            out += "\\1";
        } else if (byte == '\\') {
            out += "\\\\";
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

std::string MakeHashFrame(std::string_view text, uint8_t header1, uint8_t header2, int resetAt) {
    if (text.size() > kMaxFrameText) {
        return {};
    }
    std::string line = "#";
    line += static_cast<char>(header1);
    line += static_cast<char>(header2);
    line += EscapeFramePayload(LzwEncode(text, resetAt));
    // Checked after escaping, since each CR or backslash in the stream makes the line one byte
    // longer.
    if (line.size() > kMaxHashFrameLine) {
        return {};
    }
    return line;
}

std::string MakeAtFrame(std::string_view text, int resetAt) {
    if (text.size() > kMaxFrameText) {
        return {};
    }
    std::string line = "@";
    line += EscapeFramePayload(LzwEncode(text, resetAt));
    // Added after escaping, so the padding stands on the line as it is.
    line += kAtFramePadding;
    return line;
}

// The limits of MakeHashFrame aren't applied here: the caller chooses the size, which may lie on
// either side of kMaxHashFrameLine.
std::string MakeHashFrameOfSize(std::string_view text, size_t size, uint8_t header1,
                                uint8_t header2) {
    std::string line = "#";
    line += static_cast<char>(header1);
    line += static_cast<char>(header2);
    line += EscapeFramePayload(LzwEncode(text));
    if (size < 4 || line.size() > size) {
        return {};
    }
    // Neither CR (which would end the line) nor a backslash (which would start an escape).
    line.append(size - line.size(), '=');
    return line;
}

}  // namespace sim
