// Number text: the one formatter of every number the user sees (the locale's separators, sign,
// grouping and zero flags), and the small text routines of the user interface: 8-bit to 16-bit
// conversion, trimming of spaces, spaces to "+". Results live in areas shared by all callers,
// valid until the next call of the same routine. Reaches the platform's locale and code page.
#pragma once

#include <cstdint>
#include <string_view>

// Flags of FormatNumber.
inline constexpr std::uint16_t kShowZero = 1;     // keep "0", "+0" and "-0" instead of "---"
inline constexpr std::uint16_t kShowPlus = 2;     // write "+" before a value that is not negative
inline constexpr std::uint16_t kPlainDigits = 4;  // integer digits without sign or separators

// The locale's separators, each one character and its terminator. "," and "." until
// LoadLocaleSeparators has run.
extern char16_t DecimalSeparator[2];
extern char16_t ThousandSeparator[2];

// Takes the user locale's decimal and thousands separators. A separator that is longer than one
// character, or an empty decimal separator, is not taken: it is "," (decimal) or "." (thousands)
// then. An empty thousands separator is taken and means no grouping.
void LoadLocaleSeparators();

// The separators back to "," and "." (before LoadLocaleSeparators). The program's start, the tests.
void ResetSeparators();

// value as text: digits with DecimalSeparator and, every three integer digits, ThousandSeparator;
// decimals >= 0 gives that many decimals (at most 20 are written), decimals < 0 as many as the
// value needs, at most six. flags are kShowZero, kShowPlus and kPlainDigits. A value that is not
// a number, infinite, or whose integer part would need more than 31 digits gives "---". The text
// is in a 64-character area shared by all calls, valid until the next call.
const char16_t* FormatNumber(double value, std::uint16_t flags, int decimals);

// text (the program's code page) as 16-bit text, cut to 511 characters, in a 512-character area
// shared by all calls and valid until the next call.
const char16_t* ToWide(std::string_view text);

// A copy of text in which every space (code 32) is "+", cut to 511 characters (what ToWide gives
// at most), in a 512-character area shared by all calls and valid until the next call.
const char16_t* SpacesToPlus(std::u16string_view text);

// Removes leading and trailing spaces (code 32 only) from text in place and returns text; nullptr
// is returned as it is.
char* TrimSpaces(char* text);
