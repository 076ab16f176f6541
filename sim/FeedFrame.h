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

// The bytes that follow the stream of an "@" line. They are no part of it: a peer may decode the
// payload to the line's end, leave its last byte out, or count the line's length less 3 as for a
// "#" line (which leaves two bytes out); the end code lies before them in every reading.
inline constexpr std::string_view kAtFramePadding = "==";

// An "@" line (without its line end) carrying text, with kAtFramePadding after the stream. Returns
// an empty string when the text is longer than kMaxFrameText.
std::string MakeAtFrame(std::string_view text, int resetAt = 4096);

// A "#" line of exactly size bytes (at least 4) carrying text: the escaped stream, then bytes after
// the end code that the peer never reads as codes. Returns an empty string when the stream alone
// does not fit.
std::string MakeHashFrameOfSize(std::string_view text, size_t size, uint8_t header1,
                                uint8_t header2);

}  // namespace sim
