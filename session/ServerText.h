// A server's text made fit to be shown: what the access server or the data server answers in
// place of a welcome (an expired subscription, a maintenance notice), and the version and address
// of an update offer. Qt-free, so that the fuzz target compiles it alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The most of a server's text shown in a box or a status line, in bytes of the code page.
inline constexpr std::size_t kServerTextShown = 200;

// text (8-bit, the program's code page) as it may be shown: CR, LF and TAB become one space
// between words, every other control character (0x00 to 0x1F, 0x7F) and the bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) are dropped, spaces at either end go, and a
// text longer than maxLength bytes is cut to leave room for "..." within maxLength (maxLength
// below 4 cuts without it). Never fails: nothing printable gives an empty text.
std::string SanitiseServerText(std::string_view text, std::size_t maxLength = kServerTextShown);
