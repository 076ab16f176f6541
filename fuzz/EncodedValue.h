// What the address fuzz targets check of a value they put into an address: the UTF-8 bytes of a
// 16-bit text, written here apart from the program's encoder, and a value's encoded form (only
// [A-Za-z0-9-._~%] and, where the value's spaces are "+", "+"), decoded back to them. A failed
// check ends the run as a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzzcheck {

inline void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// The UTF-8 bytes of 16-bit text, a half surrogate pair as U+FFFD (written here again, apart
// from the program's encoder).
inline std::string Utf8Of(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00u);
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

inline int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    return c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
}

// Checks that an encoded value holds only its allowed characters and decodes to value's bytes.
inline void CheckEncoded(std::u16string_view encoded, std::u16string_view value,
                         bool plus = false) {
    std::string bytes;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char16_t c = encoded[i];
        const bool unreserved = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                                (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == u'_' ||
                                c == u'~';
        if (unreserved) {
            bytes += static_cast<char>(c);
        } else if (c == u'+') {
            Check(plus);
            bytes += ' ';
        } else {
            Check(c == u'%' && i + 2 < encoded.size() && HexValue(encoded[i + 1]) >= 0 &&
                  HexValue(encoded[i + 2]) >= 0);
            bytes += static_cast<char>(HexValue(encoded[i + 1]) * 16 + HexValue(encoded[i + 2]));
            i += 2;
        }
    }
    Check(bytes == Utf8Of(value));
}

}  // namespace fuzzcheck
