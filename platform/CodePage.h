// The program's code page (Windows-1252) and the conversions of 8-bit texts to and from the
// 16-bit texts the window shows. Implemented in platform/posix/CodePage.cpp.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Converts text from the program's code page into out (room for capacity 16-bit characters). Writes
// at most capacity - 1 characters and always a terminating zero when capacity > 0; a text that
// does not fit is cut. Returns the number of characters written, without the terminator.
int MultiByteToWide(std::string_view text, char16_t* out, int capacity);

// The whole of text converted from the program's code page, never cut.
std::u16string MultiByteToWide(std::string_view text);

// Converts 16-bit text into the program's code page into out (room for capacity bytes). Characters
// that the code page lacks become "?". Same cutting and result as MultiByteToWide.
int WideToMultiByte(std::u16string_view text, char* out, int capacity);

// Appends the UTF-8 form of one Unicode code point (at most 0x10FFFF; the caller has already
// joined surrogate pairs) to out. Used where texts leave the program as UTF-8 (file names, the
// settings file).
void AppendUtf8(std::string& out, char32_t codePoint);

// The UTF-8 form of a 16-bit text, surrogate pairs joined; a lone half of a pair becomes U+FFFD.
std::string WideToUtf8(std::u16string_view text);

// The 16-bit text of UTF-8 (a file name, to be shown); a byte that starts no valid sequence
// becomes U+FFFD.
std::u16string Utf8ToWide(std::string_view text);

// Appends the 16-bit text of strict UTF-8 (no overlong forms, no surrogates, nothing beyond
// U+10FFFF, no truncated sequence) to out. False at the first byte that starts no valid
// sequence; out then holds what came before it.
bool StrictUtf8ToWide(std::string_view text, std::u16string& out);

}  // namespace platform
