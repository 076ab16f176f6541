// A small LZW encoder for the compressed feed frames, for tests, benchmarks and fuzz seeds: it
// writes codes most significant bit first, widens the codes (code 257) when a code needs more
// bits, restarts the dictionary (code 258) when it reaches a chosen size, and escapes payloads
// into frame lines. Written from the wire format, independently of the decoder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lzwtest {

inline constexpr std::uint32_t kEnd = 256;
inline constexpr std::uint32_t kWiden = 257;
inline constexpr std::uint32_t kReset = 258;
inline constexpr std::uint32_t kFirstFree = 259;

// Packs codes of any width up to 32 bits, most significant bit first.
class BitWriter {
public:
    void Put(std::uint32_t code, int width) {
        for (int bit = width - 1; bit >= 0; --bit) {
            if (used_ == 0) {
                bytes_.push_back(0);
            }
            if (((code >> bit) & 1u) != 0) {
                bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (0x80u >> used_));
            }
            used_ = (used_ + 1) % 8;
        }
    }
    // The bytes so far; the last one is padded with zero bits.
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    int used_ = 0;
};

// Packs a list of (code, width) pairs as written.
inline std::vector<std::uint8_t> PackCodes(
    const std::vector<std::pair<std::uint32_t, int>>& codes) {
    BitWriter writer;
    for (const auto& [code, width] : codes) {
        writer.Put(code, width);
    }
    return writer.Bytes();
}

// Packs codes all of one width.
inline std::vector<std::uint8_t> PackCodes(const std::vector<std::uint32_t>& codes, int width = 9) {
    BitWriter writer;
    for (std::uint32_t code : codes) {
        writer.Put(code, width);
    }
    return writer.Bytes();
}

// Compresses text into a code stream ended by the end code. The dictionary restarts (code 258)
// when its next code reaches resetAt (at most 35072, the decoder's dictionary size).
inline std::vector<std::uint8_t> Compress(std::string_view text, std::uint32_t resetAt = 4096) {
    BitWriter writer;
    int width = 9;
    auto emit = [&](std::uint32_t code) {
        while (code >= (std::uint32_t{1} << width)) {
            writer.Put(kWiden, width);
            ++width;
        }
        writer.Put(code, width);
    };
    if (!text.empty()) {
        std::unordered_map<std::uint32_t, std::uint32_t> dictionary;
        std::uint32_t next = kFirstFree;
        std::uint32_t current = static_cast<unsigned char>(text[0]);
        for (size_t i = 1; i < text.size(); ++i) {
            const std::uint32_t byte = static_cast<unsigned char>(text[i]);
            const std::uint32_t key = (current << 8) | byte;
            const auto found = dictionary.find(key);
            if (found != dictionary.end()) {
                current = found->second;
                continue;
            }
            emit(current);
            dictionary.emplace(key, next++);
            current = byte;
            if (next >= resetAt) {
                emit(kReset);
                dictionary.clear();
                next = kFirstFree;
                width = 9;
            }
        }
        emit(current);
    }
    emit(kEnd);
    return writer.Bytes();
}

// Escapes a payload for a frame line: CR becomes backslash + "1", a backslash two of them.
inline std::string Escape(const std::vector<std::uint8_t>& payload) {
    std::string escaped;
    escaped.reserve(payload.size() + payload.size() / 16);
    for (std::uint8_t byte : payload) {
        if (byte == '\r') {
            escaped += "\\1";
        } else if (byte == '\\') {
            escaped += "\\\\";
        } else {
            escaped += static_cast<char>(byte);
        }
    }
    return escaped;
}

// An "@" frame line (without its CR) carrying text.
inline std::string AtFrame(std::string_view text, std::uint32_t resetAt = 4096) {
    std::string line("@");
    line += Escape(Compress(text, resetAt));
    return line;
}

// A "#" frame line (without its CR) with the two header bytes given.
inline std::string HashFrame(std::string_view text, char header1 = 'x', char header2 = 'y',
                             std::uint32_t resetAt = 4096) {
    std::string line("#");
    line += header1;
    line += header2;
    line += Escape(Compress(text, resetAt));
    return line;
}

}  // namespace lzwtest
