// Compressed feed lines as the data server sends them: "#", two header bytes that the peer does
// not interpret (they may hold CR), then the escaped LZW stream; or "@" and the escaped stream.
// Escaping keeps CR out of the stream: CR becomes backslash + "1", a backslash is doubled.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// Longest "#" line (with "#" and the header, without CR) that the peer decodes.
inline constexpr size_t kMaxHashFrameLine = 20000;
// Longest text that a frame may unpack to on the peer's side.
inline constexpr size_t kMaxFrameText = 32767;

// The escaped form of a compressed stream. Never fails.
std::string EscapeFramePayload(const std::vector<uint8_t>& stream);

// A "#" line (without its line end) carrying text. Returns an empty string when the text is longer
// than kMaxFrameText or the line would exceed kMaxHashFrameLine; send the text plainly then.
std::string MakeHashFrame(std::string_view text, uint8_t header1, uint8_t header2,
                          int resetAt = 4096);

// An "@" line (without its line end) carrying text. One padding byte follows the stream, so that a
// peer which leaves the line's last byte undecoded still finds the end code. Returns an empty
// string when the text is longer than kMaxFrameText.
std::string MakeAtFrame(std::string_view text, int resetAt = 4096);

}  // namespace sim
