// LZW encoder with explicit widen and reset codes; see LzwEncoder.h.
#include "sim/LzwEncoder.h"

#include <unordered_map>

namespace sim {
namespace {

// Turns text into a packed stream of LZW codes. BitWriter gathers bits until a byte is full,
// LzwEncode chooses codes by extending the longest string already in its dictionary, and
// PackLzwCodes writes the codes it is given. BitWriter appends to a vector its caller owns, and
// Flush has to follow the last Write or up to seven bits are lost.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}

    void Write(uint32_t code, int width) {
        for (int bit = width - 1; bit >= 0; --bit) {
            current_ = static_cast<uint8_t>((current_ << 1) | ((code >> bit) & 1U));
            if (++used_ == 8) {
                out_.push_back(current_);
                current_ = 0;
                used_ = 0;
            }
        }
    }

    // Pads the last byte with zero bits.
    void Flush() {
        if (used_ > 0) {
            out_.push_back(static_cast<uint8_t>(current_ << (8 - used_)));
            current_ = 0;
            used_ = 0;
        }
    }

private:
    std::vector<uint8_t>& out_;
    uint8_t current_ = 0;
    int used_ = 0;
};

}  // namespace

std::vector<uint8_t> LzwEncode(std::string_view text, int resetAt) {
    if (resetAt < kLzwFirstFreeCode + 1) {
        resetAt = kLzwFirstFreeCode + 1;
    }
    if (resetAt > kLzwDictionaryLimit) {
        resetAt = kLzwDictionaryLimit;
    }
    std::vector<uint8_t> out;
    out.reserve(text.size() + 8);
    BitWriter writer(out);
    int width = 9;
    int nextCode = kLzwFirstFreeCode;
    bool literalStep = true;  // the first code, and the first after a reset, is a plain byte
    std::unordered_map<uint32_t, int> dictionary;

    auto emit = [&](int code) {
        if (!literalStep) {
            // Code 512 does not fit in 9 bits, so 257 goes out in 9 bits and then 512 in 10.
            while (code >= (1 << width)) {
                writer.Write(kLzwWidenCode, width);
                ++width;
            }
        }
        writer.Write(static_cast<uint32_t>(code), width);
        literalStep = false;
    };

    if (!text.empty()) {
        int current = static_cast<uint8_t>(text[0]);
        for (size_t i = 1; i < text.size(); ++i) {
            const uint8_t byte = static_cast<uint8_t>(text[i]);
            // The key joins the current string's code with the next byte. For "aaa" the first miss
            // writes 97 and assigns 259 to "aa"; the next lookup finds it, and 259 is written
            // after the loop.
            const uint32_t key = (static_cast<uint32_t>(current) << 8) | byte;
            auto found = dictionary.find(key);
            if (found != dictionary.end()) {
                current = found->second;
                continue;
            }
            emit(current);
            if (nextCode >= resetAt) {
                // The reset code still uses the old width; dictionary, numbering and width then
                // restart together to stay in step with the peer.
                writer.Write(kLzwResetCode, width);
                dictionary.clear();
                nextCode = kLzwFirstFreeCode;
                width = 9;
                literalStep = true;
            } else {
                dictionary.emplace(key, nextCode++);
            }
            current = byte;
        }
        emit(current);
    }
    // The end code is read at whatever width the stream has reached.
    writer.Write(kLzwEndCode, width);
    // For empty text the 9 bits of 256 are padded to the bytes 0x80 0x00.
    writer.Flush();
    return out;
}

std::vector<uint8_t> PackLzwCodes(const std::vector<LzwCode>& codes) {
    std::vector<uint8_t> out;
    BitWriter writer(out);
    for (const LzwCode& code : codes) {
        // The clamp keeps the shift in Write below 32 bits, where it is defined.
        writer.Write(code.code, code.width < 1 ? 1 : code.width > 32 ? 32 : code.width);
    }
    writer.Flush();
    return out;
}

}  // namespace sim
