// The feed's variable-width LZW, from the sending side. Codes are written most significant bit
// first, starting 9 bits wide; 256 ends the frame, 257 widens the codes by one bit and 258 restarts
// the dictionary (the next code is a literal again). The peer never widens by itself, so the
// encoder announces every widening before the first code that needs it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace sim {

inline constexpr int kLzwEndCode = 256;
inline constexpr int kLzwWidenCode = 257;
inline constexpr int kLzwResetCode = 258;
inline constexpr int kLzwFirstFreeCode = 259;
// The peer's dictionary holds codes below this; the encoder never assigns one at or above it.
inline constexpr int kLzwDictionaryLimit = 35072;

// Compresses text into a code stream ended by the end code. resetAt is the next free code at
// which the dictionary restarts with a reset code (clamped to 260..kLzwDictionaryLimit). Never
// fails; an empty text gives the end code alone.
std::vector<uint8_t> LzwEncode(std::string_view text, int resetAt = 4096);

// One code of a hand-made stream and the width it is written with.
struct LzwCode {
    uint32_t code;
    int width;  // 1 to 32
};

// Packs codes most significant bit first, the last byte padded with zero bits: streams that no
// text would give (codes the dictionary never reaches, widenings at any point). Never fails.
std::vector<uint8_t> PackLzwCodes(const std::vector<LzwCode>& codes);

}  // namespace sim
