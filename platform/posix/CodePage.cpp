// The program's code page, Windows-1252, in both directions.
// Bytes 0x00-0x7F and 0xA0-0xFF are the same code points in UTF-16; 0x80-0x9F hold the typographic
// characters of the code page (euro sign, quotes, dashes). The five bytes the code page leaves
// unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same value, as
// Windows does, so that every byte survives a round trip.
#include "platform/CodePage.h"

#include <array>
#include <cstdint>

namespace platform {

namespace {

constexpr std::array<char16_t, 32> kHighControls = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
};

char16_t ByteToWide(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) {
        return kHighControls[byte - 0x80];
    }
    return static_cast<char16_t>(byte);
}

// The code-page byte of a 16-bit character, or '?' when the code page has none.
char WideToByte(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<char>(c);
    }
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == c) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

int MultiByteToWide(std::string_view text, char16_t* out, int capacity) {
    if (out == nullptr || capacity <= 0) {
        return 0;
    }
    int written = 0;
    for (char c : text) {
        if (written == capacity - 1) {
            break;
        }
        out[written++] = ByteToWide(static_cast<unsigned char>(c));
    }
    out[written] = u'\0';
    return written;
}

std::u16string MultiByteToWide(std::string_view text) {
    std::u16string wide;
    wide.reserve(text.size());
    for (char c : text) {
        wide.push_back(ByteToWide(static_cast<unsigned char>(c)));
    }
    return wide;
}

int WideToMultiByte(std::u16string_view text, char* out, int capacity) {
    if (out == nullptr || capacity <= 0) {
        return 0;
    }
    int written = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (written == capacity - 1) {
            break;
        }
        char16_t c = text[i];
        // A character outside the basic plane is one character, so it becomes one "?".
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            ++i;
            out[written++] = '?';
            continue;
        }
        out[written++] = WideToByte(c);
    }
    out[written] = '\0';
    return written;
}

std::string WideToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // a lone half of a pair
        }
        AppendUtf8(out, cp);
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

namespace {

// Both readings of UTF-8: the lenient one puts U+FFFD for a byte that starts no valid sequence
// and goes on; the strict one stops there with false.
bool DecodeUtf8(std::string_view text, std::u16string& out, bool strict) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        std::size_t extra = b0 < 0x80             ? 0
                            : (b0 & 0xE0) == 0xC0 ? 1
                            : (b0 & 0xF0) == 0xE0 ? 2
                            : (b0 & 0xF8) == 0xF0 ? 3
                                                  : 4;
        char32_t cp = extra == 0   ? b0
                      : extra == 1 ? (b0 & 0x1Fu)
                      : extra == 2 ? (b0 & 0x0Fu)
                                   : (b0 & 0x07u);
        bool valid = extra < 4;  // bytes 0xF8 and above start no sequence
        for (std::size_t k = 1; valid && k <= extra; ++k) {
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                valid = false;
            } else {
                cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
            }
        }
        static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000, 0};
        if (!valid || cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            if (strict) {
                return false;
            }
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += extra + 1;
    }
    return true;
}

}  // namespace

std::u16string Utf8ToWide(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    DecodeUtf8(text, out, false);
    return out;
}

bool StrictUtf8ToWide(std::string_view text, std::u16string& out) {
    return DecodeUtf8(text, out, true);
}

}  // namespace platform
